/*
 * Builds a whole sample telephone from one seeded Random: its facts, cards, a directory, a call
 * log with recordings, ringtones and pictures. MakeSample calls the makers in a fixed order, and
 * every one of them draws from the same Random, so moving a call or adding a draw changes
 * everything made after it. MakeCalls reads the cards already in the content to name its callers.
 * RecordingMaker writes each recording's bytes into content.recordingFiles and hands back the path
 * that the call record keeps.
 */
#include "standin/SampleData.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "standin/Encoding.h"
#include "standin/Jpeg.h"
#include "standin/OggSpeex.h"
#include "standin/Random.h"
#include "standin/SampleNames.h"
#include "standin/Sound.h"
#include "standin/Synth.h"

namespace Standin {
namespace {

constexpr int RecordingRate = 8000;
constexpr int RingtoneRate = 8000;
constexpr int SpeexQuality = 4;
// The last call of the sample telephone: 2015-03-28 17:45:00.
constexpr std::time_t LatestCall = 1427564700;

// Formats in UTC through gmtime_r, so the texts do not depend on the host's time zone; the 32-byte
// buffer holds the longest pattern used here, which is 19 characters.
std::string Format(std::time_t when, const char* pattern)
{
    std::tm parts{};
    gmtime_r(&when, &parts);
    char text[32];
    std::strftime(text, sizeof text, pattern, &parts);
    return text;
}

// Appends count random decimal digits; a count of zero or less gives an empty string.
std::string Digits(Random& random, int count)
{
    std::string digits;
    for (int i = 0; i < count; ++i)
        digits += static_cast<char>('0' + random.Below(10));
    return digits;
}

// The first card always carries the fixed name with the backslash byte, and the others get random
// names. About 70% of cards get a mobile number. Name and initials are stored converted with Gbk.
std::vector<Card> MakeCards(Random& random, int count)
{
    std::vector<Card> cards;
    for (int i = 0; i < count; ++i) {
        const SampleNames::PersonName person =
            i == 0 ? SampleNames::PersonWithBackslashByte() : SampleNames::Person(random);
        const std::string tel =
            random.Chance(0.7) ? SampleNames::MobileNumber(random) : SampleNames::LandlineNumber(random);
        cards.push_back({Gbk(person.name), Gbk(person.initials), tel, random.Below(5)});
    }
    return cards;
}

std::vector<DirectoryEntry> MakeDirectory(Random& random, int count)
{
    const auto& departments = SampleNames::Departments();
    std::vector<DirectoryEntry> entries;
    for (int i = 0; i < count; ++i) {
        // Entries come department by department, as a company list does.
        const SampleNames::Department& department = departments[i * departments.size() / std::max(count, 1)];
        DirectoryEntry entry;
        // Directory texts stay in UTF-8 as SampleNames gives them; only the cards are passed
        // through Gbk.
        entry.name = SampleNames::Person(random).name;
        entry.mobilestelephone = SampleNames::MobileNumber(random);
        entry.mobilestelephone2 = random.Chance(0.2) ? SampleNames::MobileNumber(random) : std::string();
        entry.workstelephone = SampleNames::LandlineNumber(random);
        // The second work number holds four random digits.
        entry.workstelephone2 = Digits(random, 4);
        entry.duty = random.Pick(SampleNames::Duties());
        entry.department1 = department.level1;
        entry.department2 = department.level2;
        entry.department3 = department.level3;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Only the three tagged call types have their own tag, and every other type, the local recording
// among them, gets LocalTag. Missed calls never reach here, because MakeCalls makes no recording
// for them.
const char* Tag(int type)
{
    switch (type) {
    case CallType::Dialled: return Data::RecordingName::DialledTag;
    case CallType::Received: return Data::RecordingName::ReceivedTag;
    case CallType::VoiceMessage: return Data::RecordingName::VoiceMessageTag;
    default: return Data::RecordingName::LocalTag;
    }
}

// If Below(100) yields 0 to 99, the shares are Received 40%, Dialled 35%, Missed 13%, MissedOther
// 3% and VoiceMessage 9%.
int PickCallType(Random& random)
{
    const int roll = random.Below(100);
    if (roll < 40)
        return CallType::Received;
    if (roll < 75)
        return CallType::Dialled;
    if (roll < 88)
        return CallType::Missed;
    if (roll < 91)
        return CallType::MissedOther;
    return CallType::VoiceMessage;
}

// Makes one recording's sound, stores its bytes in content.recordingFiles under its path, and
// returns the path and length, so the call record and the file table stay in step.
class RecordingMaker {
public:
    RecordingMaker(Random& random, int maxSeconds, PhoneContent& content)
        : random_(random), maxSeconds_(std::max(maxSeconds, 1)), content_(content)
    {}

    Recording Make(std::time_t start, const std::string& number, int type, bool speech)
    {
        // With the default of 12 this asks Between(3, 12). When maxSeconds is below 3, the lower
        // bound drops to it, and the constructor keeps it at 1 or more.
        const int seconds = random_.Between(std::min(3, maxSeconds_), maxSeconds_);
        const Synth::Samples samples =
            speech ? Synth::Speech(random_, seconds, RecordingRate) : Synth::Tones(random_, seconds, RecordingRate);
        // The name joins the start time, the number and the call type's tag. Two recordings with
        // the same second, number and tag get the same path, and the later bytes replace the
        // earlier ones in the map.
        const std::string file = Format(start, "%Y-%m-%d_%H-%M-%S") + "_" + number + "-" + Tag(type) + ".mp3";
        // The folder name is seven characters long: the program files recordings under it.
        const std::string path = "/record/" + Format(start, "%Y-%m") + "/" + file;
        // Takes one value from the shared Random for the encoder along with the samples.
        content_.recordingFiles[path] = EncodeOggSpeex(samples, random_.Next(), SpeexQuality);
        return {path, seconds};
    }

private:
    Random& random_;
    int maxSeconds_;
    PhoneContent& content_;
};

// Walks back in time from LatestCall. Each record takes the current time, and then the clock moves
// 600 to 72000 seconds earlier, so the records run from newest to oldest.
void MakeCalls(Random& random, const SampleOptions& options, PhoneContent& content)
{
    RecordingMaker recordings(random, options.maxRecordingSeconds, content);
    std::vector<CallRecord> calls;
    std::time_t when = LatestCall;
    const int total = options.calls + options.localRecordings;
    // Local recordings are spread among the calls.
    std::vector<bool> local(static_cast<std::size_t>(total), false);
    for (int i = 0; i < options.localRecordings; ++i)
        local[static_cast<std::size_t>(i * total / std::max(options.localRecordings, 1))] = true;
    for (int i = 0; i < total; ++i) {
        CallRecord record;
        record.type = local[static_cast<std::size_t>(i)] ? CallType::LocalRecording : PickCallType(random);
        record.chanel = 1;
        record.datetime = Format(when, "%Y-%m-%d %H:%M:%S");
        if (record.type == CallType::LocalRecording) {
            // Local recordings carry the number 0000 and are speech or tones with even odds.
            record.recordings.push_back(recordings.Make(when, "0000", record.type, random.Chance(0.5)));
            record.duration = record.recordings.back().duration;
        } else {
            // About 70% of calls take their caller from the cards, which MakeSample fills first.
            // With no cards, every caller is a random mobile number without a name.
            if (!content.cards.empty() && random.Chance(0.7)) {
                const Card& card = random.Pick(content.cards);
                record.name = card.name;
                record.tel = card.tel;
            } else {
                record.tel = SampleNames::MobileNumber(random);
            }
            const bool missed = record.type == CallType::Missed || record.type == CallType::MissedOther;
            record.duration = missed ? 0 : random.Between(5, 600);
            // A voice message always has one recording, and its duration becomes that recording's
            // length.
            if (record.type == CallType::VoiceMessage) {
                record.recordings.push_back(recordings.Make(when, record.tel, record.type, true));
                record.duration = record.recordings.back().duration;
            } else if (!missed && random.Chance(0.35)) {
                record.recordings.push_back(recordings.Make(when, record.tel, record.type, true));
                if (random.Chance(0.25))
                    record.recordings.push_back(
                        recordings.Make(when + record.duration / 2, record.tel, record.type, true));
            }
        }
        calls.push_back(std::move(record));
        // The step comes after the push, so the first record keeps LatestCall exactly.
        when -= random.Between(600, 72000);
    }
    // The newest record comes first; record numbers grow with time.
    for (std::size_t i = 0; i < calls.size(); ++i)
        calls[i].indexRecord = static_cast<int>(calls.size() - i);
    content.calls = std::move(calls);
}

// Names past the eight listed become 铃声 plus the one-based index. A sound that fails to encode is
// skipped, so the map can hold fewer than count entries. The keys are the GBK names with their
// extension.
void MakeRingtones(Random& random, int count, PhoneContent& content)
{
    static const std::vector<std::string> names = {"经典铃声", "清晨", "鸟语花香", "轻快",
                                                   "叮咚",     "夜曲", "山谷",     "溪流"};
    const bool mp3 = Sound::CanWrite(Sound::Format::Mp3);
    for (int i = 0; i < count; ++i) {
        const std::string base =
            i < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(i)] : "铃声" + std::to_string(i + 1);
        const Synth::Samples samples = Synth::Melody(random, random.Between(8, 20), RingtoneRate);
        // The last ringtone is an MP3 when this libsndfile can write one.
        const bool asMp3 = mp3 && i == count - 1 && count > 1;
        std::string bytes = Sound::Encode(samples, RingtoneRate, asMp3 ? Sound::Format::Mp3 : Sound::Format::Wav);
        if (bytes.empty())
            continue;
        content.ringtones[Gbk(base + (asMp3 ? ".mp3" : ".wav"))] = std::move(bytes);
    }
}

// Pictures past the five listed are named 图片 plus the one-based index. Each one is drawn anew from
// the shared Random and keyed by its GBK name.
void MakePictures(Random& random, int count, PhoneContent& content)
{
    static const std::vector<std::string> names = {"山水.jpg", "晚霞.jpg", "蓝天.jpg", "background01.jpg", "远山.jpg"};
    for (int i = 0; i < count; ++i) {
        const std::string name = i < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(i)]
                                                                    : "图片" + std::to_string(i + 1) + ".jpg";
        content.pictures[Gbk(name)] = EncodeJpeg(DrawBackground(random, 320, 240), 85);
    }
}

} // namespace

PhoneContent MakeSample(const SampleOptions& options)
{
    Random random(options.seed);
    PhoneContent content;
    // The serial number is the first draw, so its digits also follow the seed.
    content.facts.serialnum = "KT74" + Digits(random, 8);
    content.facts.softversion = "V2.3.1 20150301";
    content.facts.totalspace = 2048;
    content.cards = MakeCards(random, options.cards);
    content.directory = MakeDirectory(random, options.directoryEntries);
    MakeCalls(random, options, content);
    MakeRingtones(random, options.ringtones, content);
    MakePictures(random, options.pictures, content);
    return content;
}

} // namespace Standin
