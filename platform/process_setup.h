#pragma once
// Settings of the whole process, made once at its start before anything else runs.

// A file-size limit (RLIMIT_FSIZE) would end the process with SIGXFSZ at the first write
// past it; ignored, that write fails with EFBIG and the writer reports it like a full disk.
void ignoreFileSizeSignal();
