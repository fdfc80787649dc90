/*
 * Creates a uniquely named directory under the system's temporary path on construction and deletes
 * it on destruction, with helpers that write, read and list its files as raw bytes. The stored
 * path ends in a slash, so a name is simply appended to it.
 */
#pragma once
// A fresh folder for the files of one test, removed with its contents afterwards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

class TestFolder {
public:
    TestFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quenzel-test-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no test folder");
        path_ = pattern + "/";
    }
    ~TestFolder() { std::filesystem::remove_all(path_); }
    // A copy would delete the folder while the other object still uses it.
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    // The folder with its trailing separator.
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + name; }

    void write(const std::string& name, const std::string& bytes) const
    {
        // The temporary stream closes at the end of this statement, so the bytes can be read back
        // at once.
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const { return readBytes(file(name)); }
    std::set<std::string> names() const
    {
        std::set<std::string> result;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            result.insert(entry.path().filename().string());
        return result;
    }

    static std::string readBytes(const std::string& path)
    {
        // A file that cannot be opened reads as an empty string.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string path_;
};
