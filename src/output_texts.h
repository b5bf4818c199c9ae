// The texts orvane writes on standard output: fixed, in Japanese, the same
// for every user, and written here only.
#ifndef ORVANE_OUTPUT_TEXTS_H_
#define ORVANE_OUTPUT_TEXTS_H_

// The banner is kBannerOpen, the program's name and kBannerClose.
inline constexpr char kBannerOpen[] = "「";
inline constexpr char kBannerClose[] = "」実行開始";
inline constexpr char kRunProperly[] = "正しいフローで実行して下さい";
// The entry header's two labels, each followed by a space.
inline constexpr char kUrlLabel[] = "youtube_url:";
inline constexpr char kFormatLabel[] = "フォーマット:";
inline constexpr char kUnexpectedFormat[] = "想定外のフォーマットが指定されました";
inline constexpr char kConverted[] = "変換完了";
inline constexpr char kDownloadFailed[] = "DLに失敗しました";
inline constexpr char kRunComplete[] = "実行完了致しました！";

/// Every one of them, for a rule that must hold for all that orvane
/// writes of its own (such as a code page that can hold them).
inline constexpr const char* kOutputTexts[] = {
    kBannerOpen,       kBannerClose, kRunProperly,    kUrlLabel,    kFormatLabel,
    kUnexpectedFormat, kConverted,   kDownloadFailed, kRunComplete,
};

#endif  // ORVANE_OUTPUT_TEXTS_H_
