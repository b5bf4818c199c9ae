// orvane: downloads every video page listed in youtube_url.txt, one after
// another, through the yt-dlp engine into the folder "orvane" on the user's
// Desktop, reports each download in one line, and shows the folder.
#ifndef ORVANE_ORVANE_H_
#define ORVANE_ORVANE_H_

#include <string>
#include <vector>

class Engine;

/// Format selectors handed to the engine for "MP3" (audio) and "MP4" (video).
inline constexpr char MP3_FORMAT[] = "bestaudio[ext=mp3]/bestaudio[ext=m4a]/bestaudio";
inline constexpr char MP4_FORMAT[] = "best";

/// The download step: fetches `youtube_url` with `engine` in the format
/// `format_name` names into `dl_fold_pass`, the working folder from then on,
/// prints "変換完了" or "DLに失敗しました" and returns whether it succeeded.
/// An unknown format ends the run (EarlyExit, status 0), and so does a stop.
bool orvane(Engine& engine, const std::string& youtube_url, const std::string& format_name,
            const std::string& dl_fold_pass);

/// The whole run, given the command-line arguments: its exit status, or
/// EarlyExit, StopError or RunError thrown.
int run_batch(const std::vector<std::string>& args);

#endif  // ORVANE_ORVANE_H_
