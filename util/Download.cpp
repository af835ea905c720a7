#include "util/Download.h"

#include <charconv>
#include <cstdio>
#include <limits>

#include "util/FileOps.h"
#include "util/HttpDetail.h"
#include "util/StringOp.h"

namespace Util {
namespace {

using Text::StringOp::FromUTF8;
using Text::StringOp::ToUTF8;

// Inclusive range end offset: one step asks for at most this many bytes plus one.
constexpr std::int64_t rangeStep = 500000;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// One whole line without its line end: a long URL must not spill into the next field.
std::string ReadLine(std::FILE* file)
{
    std::string text;
    for (int c = std::getc(file); c != EOF && c != '\n'; c = std::getc(file))
        text += static_cast<char>(c);
    while (!text.empty() && text.back() == '\r')
        text.pop_back();
    return text;
}

// The number after the last "/" of a Content-Range value; 0 when there is none.
std::int32_t TotalFrom(const std::map<std::string, std::string>& headers)
{
    const auto range = headers.find("Content-Range");
    if (range == headers.end())
        return 0;
    const std::string& value = range->second;
    const auto slash = value.rfind('/');
    if (slash == std::string::npos)
        return 0;
    std::int32_t total = 0;
    const char* first = value.data() + slash + 1;
    if (std::from_chars(first, value.data() + value.size(), total).ec != std::errc())
        return 0;
    return total;
}

} // namespace

std::string DownloadInfo::Serialize() const
{
    return ToUTF8(url) + "\r\n" + ToUTF8(savePath) + "\r\n";
}

std::unique_ptr<DownloadInfo> DownloadInfo::Get(const std::wstring& path)
{
    const FilePtr file(std::fopen(ToUTF8(path).c_str(), "r"));
    if (!file)
        return nullptr;
    auto info = std::make_unique<DownloadInfo>();
    info->url = FromUTF8(ReadLine(file.get()));
    info->savePath = FromUTF8(ReadLine(file.get()));
    info->received = static_cast<std::int32_t>(File::GetLength(info->savePath + L".tmp"));
    return info;
}

bool DownloadInfo::Resume()
{
    if (File::Exist(savePath))
        return false;

    const HttpTarget target = SplitHttpUrl(ToUTF8(url));
    Request request;
    request.port = target.port;
    request.method = "GET";
    request.path = target.path;
    request.version = "HTTP/1.1";
    request.headers["Host"] = target.host;
    request.headers["Range"] =
        "bytes=" + std::to_string(received) + "-" + std::to_string(std::int64_t{received} + rangeStep);

    Response response;
    // A reply cut short carries an error text in place of its body: nothing of it may reach the file.
    if (!TransferComplete(request, HttpTimeouts(), response))
        return false;
    total = TotalFrom(response.headers);

    const std::wstring partial = savePath + L".tmp";
    constexpr auto sizeLimit = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    if (response.status == 200) {
        // The server ignored the range and sent the whole resource: it replaces whatever came before.
        if (response.body.size() > sizeLimit || !File::WriteAllContent(partial, response.body))
            return false;
        received = total = static_cast<std::int32_t>(response.body.size());
        File::Rename(partial, savePath);
        return false;
    }
    if (response.status != 206 || received < 0 || response.body.size() > sizeLimit - static_cast<std::size_t>(received))
        return false;

    FilePtr file(std::fopen(ToUTF8(partial).c_str(), "ab"));
    if (!file)
        return false;
    const std::size_t written = std::fwrite(response.body.data(), 1, response.body.size(), file.get());
    const bool closed = std::fclose(file.release()) == 0;
    received += static_cast<std::int32_t>(written);
    if (written != response.body.size() || !closed)
        return false;
    if (received == total) {
        File::Rename(partial, savePath);
        return false;
    }
    return true;
}

} // namespace Util
