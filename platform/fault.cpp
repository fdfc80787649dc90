/*
 * Maps fault numbers to the Japanese message shown in the fault report, by a plain switch without
 * state.
 */
#include "platform/fault.h"

std::string faultDescription(int error)
{
    switch (error) {
    case ErrInvalid: return "無効な演算です。";
    case ErrOverflow: return "オーバーフローしました。";
    case ErrOutOfMemory: return "メモリが不足しています。";
    case ErrIndex: return "インデックスが有効範囲にありません。";
    case ErrDivideByZero: return "0 で除算しました。";
    case ErrLineTooLong: return "行が長すぎます。";
    case ErrReadPastEnd: return "ファイルの終わりを越えて読み込もうとしました。";
    case ErrBadFileName: return "ファイル名が正しくありません。";
    case ErrImageCreate: return "画像ファイルを作成できません。";
    case ErrNotFound: return "ファイルまたはパスが見つかりません。";
    case ErrFileExists: return "ファイルは既に存在します。";
    case ErrTooManyFiles: return "開いているファイルが多すぎます。";
    case ErrWriteFailed: return "ディスクがいっぱいか、書き込みに失敗しました。";
    case ErrDriveNotReady: return "ドライブの準備ができていません。";
    case ErrWriteProtected: return "書き込み禁止です。";
    case ErrAccessDenied: return "アクセスが拒否されました。";
    case ErrOther: return "システムエラーです。";
    // raiseFault accepts any int, so a number outside the list can arrive here; the empty text
    // makes faultReportText leave out the description line.
    default: return "";
    }
}
