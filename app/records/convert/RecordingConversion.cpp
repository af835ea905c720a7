/*
 * Converts one recording to a WAV file and reports the outcome as a ConversionResult. Convert
 * turns both paths to UTF-8 and compares stat identities, so a missing source or a target that is
 * the same file as the source is refused before decoding. It then runs SpeexToWav and maps its
 * return codes. A success code is checked again by comparing the target's identity before and
 * after: SpeexToWav returns SpeexToWavDone even when it found no Speex header and wrote nothing.
 */
#include "app/records/convert/RecordingConversion.h"

#include <optional>
#include <sys/stat.h>

#include "app/records/speex/SpeexToWav.h"
#include "util/StringOp.h"

namespace CallRecords {
namespace {

// Which file a path names, and when it was last written.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    timespec written;

    // Equal only when device, inode and modification time all match to the nanosecond.
    bool operator==(const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode && written.tv_sec == other.written.tv_sec &&
            written.tv_nsec == other.written.tv_nsec;
    }
};

std::optional<FileIdentity> IdentityOf(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino, status.st_mtim};
}

} // namespace

ConversionResult Convert(const Conversion& conversion)
{
    const std::string source = Util::Text::StringOp::ToUTF8(conversion.source);
    const std::string target = Util::Text::StringOp::ToUTF8(conversion.target);
    const std::optional<FileIdentity> sourceFile = IdentityOf(source);
    if (!sourceFile)
        return ConversionResult::SourceMissing;
    const std::optional<FileIdentity> before = IdentityOf(target);
    // Only device and inode are compared, so the same file reached through another name or a link
    // is still caught.
    if (before && before->device == sourceFile->device && before->inode == sourceFile->inode)
        return ConversionResult::TargetIsSource;
    switch (SpeexToWav(target.c_str(), source.c_str())) {
    case SpeexToWavDone: break;
    case SpeexToWavCutShort: return ConversionResult::CutShort;
    case SpeexToWavNoAudio: return ConversionResult::NoAudio;
    default: return ConversionResult::DecoderFailed;
    }
    // Without a Speex stream the decoder creates nothing, and a file already there stays as it was.
    const std::optional<FileIdentity> after = IdentityOf(target);
    // An empty after means no target exists now. A target that was absent before and exists now
    // compares unequal, so it counts as converted.
    if (!after || after == before)
        return ConversionResult::NoSpeexStream;
    return ConversionResult::Converted;
}

} // namespace CallRecords
