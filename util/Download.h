#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Util {

// A resumable download: the resource comes in ranges of 500001 bytes into savePath + ".tmp", which
// is renamed to savePath once it is whole.
struct DownloadInfo {
    std::wstring url;
    std::wstring savePath;
    // Size of the whole resource as the last reply told it.
    std::int32_t total = 0;
    // Bytes already in the partial file.
    std::int32_t received = 0;

    // The info file's text: url and savePath in UTF-8, each ending with CR LF.
    std::string Serialize() const;
    // Reads an info file and takes `received` from the partial file; null when the file cannot be opened.
    static std::unique_ptr<DownloadInfo> Get(const std::wstring& path);
    // One step. True: call again. False: finished or failed; savePath exists exactly when it finished.
    bool Resume();
};

} // namespace Util
