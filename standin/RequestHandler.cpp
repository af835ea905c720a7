/*
 * Turns one decoded request object into an Answer. ReadHead pulls the method, type and session,
 * and Handle routes by method to counting, listing, recording, creating or deleting. Each handler
 * reads the PhoneStore and builds an envelope of session, return code and message with a data
 * object. A failure becomes a refusal, and any json::Exception raised while reading the request
 * becomes a bad-request refusal. Windows come in as a first and a last index and become half-open
 * positions that the store cuts to its lists. A recording file is answered with raw bytes, and a
 * media create only returns a pending upload.
 */
#include "standin/RequestHandler.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "protocol/ProtocolConstants.h"
#include "standin/Encoding.h"
#include "standin/RecordJson.h"

namespace Standin {
namespace {

namespace Type = Data::ResourceType;
namespace Key = Data::Key;

namespace Method = Data::Method;
namespace SoundRequest = Data::SoundRequest;

// Recording time left per free megabyte: Speex at 8 kbit/s takes about 3.5 MB an hour.
constexpr double MegabytesPerHour = 3.5;

// Every count and size leaves as a JSON number, which holds a double.
json::Number Num(long long value)
{
    return json::Number(static_cast<double>(value));
}

// Decimal text as the protocol writes numbers in strings; -1 when it holds none.
int ParseType(const std::string& text)
{
    // Leading white space is skipped and digits are read up to the first non-digit, so " 12x"
    // gives 12; an empty text, or one whose first non-space character is not a digit, gives -1.
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i == text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return -1;
    long value = 0;
    // The value < 100000 test stops reading once the value reaches 100000 or more, so "1234567"
    // gives 123456 and the long never overflows.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 100000; ++i)
        value = value * 10 + (text[i] - '0');
    return static_cast<int>(value);
}

json::Object Envelope(double session, int code, const std::string& messageGbk)
{
    return json::Object{{Key::Session, json::Number(session)},
                        {Key::ReturnCode, Num(code)},
                        {Key::ReturnMessage, json::String(messageGbk)}};
}

// A success envelope with an empty message and `data` under the data key; `summary` is the short
// text the Answer carries beside the reply.
Answer Ok(double session, json::Object data, std::string summary)
{
    Answer answer;
    answer.reply = Envelope(session, ReturnCode::Ok, "");
    answer.reply[Key::Data] = std::move(data);
    answer.summary = std::move(summary);
    return answer;
}

Answer Fail(const RequestHead& head, int code, const std::string& messageUtf8)
{
    Answer answer;
    // The refusal keeps the request's session, 0 when it had none, and its type, because Refusal
    // picks the message encoding by type.
    answer.reply = RequestHandler::Refusal(head.session.value_or(0), head.type, code, messageUtf8);
    answer.summary = "return_code " + std::to_string(code);
    return answer;
}

// Positions [first, end) of the window [begin, last], where `last` is the index of the window's
// last item; the store cuts them to its list.
std::pair<std::size_t, std::size_t> Window(long long begin, long long last)
{
    // A negative begin starts at 0, and a last index before the first gives an empty window: begin
    // 5, last 9 gives [5, 10); begin -3, last 1 gives [0, 2); begin 4, last 2 gives [4, 4).
    const long long first = std::max(begin, 0LL);
    const long long end = std::max(last + 1, first);
    return {static_cast<std::size_t>(first), static_cast<std::size_t>(end)};
}

// Each item in its JSON form.
template <typename T, typename Convert>
json::Array ToChildren(const std::vector<T>& items, Convert convert)
{
    json::Array children;
    for (const T& item : items)
        children.push_back(convert(item));
    return children;
}

// The items of the window [begin, last] of `items`, each in its JSON form.
template <typename T, typename Convert>
json::Array WindowOf(const std::vector<T>& items, long long begin, long long last, Convert convert)
{
    json::Array children;
    const auto [first, end] = Window(begin, last);
    // The end is cut to the list here because `items` is a full copy, not a window the store has
    // already cut.
    for (std::size_t i = first; i < std::min(end, items.size()); ++i)
        children.push_back(convert(items[i]));
    return children;
}

json::Object Children(json::Array children)
{
    // The count is the number of children in this reply, not the size of the whole list.
    const double count = static_cast<double>(children.Size());
    return json::Object{{Key::Count, json::Number(count)}, {Key::Children, std::move(children)}};
}

std::optional<MediaKind> MediaOf(int type)
{
    if (type == Type::Pictures)
        return MediaKind::Picture;
    if (type == Type::Ringtones)
        return MediaKind::Ringtone;
    return std::nullopt;
}

} // namespace

RequestHead ReadHead(const json::Object& request)
{
    RequestHead head;
    // Each member is taken only when present with the expected JSON type; otherwise the head keeps
    // its default, so reading the head never throws and Handle can still refuse with it.
    if (const auto method = request.Find(Key::Method); method != request.End() && method->element.Is<json::String>())
        head.method = method->element.As<json::String>().Value();
    if (const auto type = request.Find(Key::Type); type != request.End() && type->element.Is<json::String>())
        head.type = ParseType(type->element.As<json::String>().Value());
    if (const auto session = request.Find(Key::Session);
        session != request.End() && session->element.Is<json::Number>())
        head.session = session->element.As<json::Number>().Value();
    return head;
}

json::Object RequestHandler::Refusal(double session, int type, int code, const std::string& message)
{
    // Picture refusals keep the UTF-8 message unchanged, while every other type gets it converted
    // with Gbk.
    return Envelope(session, code, type == Type::Pictures ? message : Gbk(message));
}

Answer RequestHandler::Handle(const json::Object& request)
{
    // The head is read outside the try, so a refusal for a malformed body still carries the
    // request's session and type.
    const RequestHead head = ReadHead(request);
    try {
        // A missing or non-object data member reads as this empty object, so every handler can
        // take a const reference to an object.
        static const json::Object NoData;
        const auto dataMember = request.Find(Key::Data);
        const json::Object& data = dataMember != request.End() && dataMember->element.Is<json::Object>()
            ? dataMember->element.As<json::Object>()
            : NoData;
        if (head.method == Method::GetCount)
            return GetCount(head);
        // Recording listings are chosen before the general query; their kind comes from the
        // top-level id member, not from data, and a missing id reads as 0.
        if (head.method == Method::QueryChildren && head.type == Type::Recordings)
            return QuerySound(head, RecordJson::IntOr(request, Key::Id, 0), data);
        if (head.method == Method::QueryChildren)
            return Query(head, data);
        if (head.method == Method::Create)
            return Create(head, data);
        if (head.method == Method::Destroy)
            return Destroy(head, data);
        return Fail(head, ReturnCode::Unsupported, "不支持的请求");
    } catch (const json::Exception& error) {
        Answer answer = Fail(head, ReturnCode::BadRequest, "请求无效");
        answer.summary += std::string(" (") + error.what() + ")";
        return answer;
    }
}

json::Object RequestHandler::DeviceInfo() const
{
    const DeviceFacts facts = store_.Facts();
    const auto callCount = static_cast<long long>(store_.CallCount());
    // Free space is the total less what the folder uses, never below 0: a total of 512 with 40
    // used gives 472.
    const int free = std::max(facts.totalspace - store_.UsedMegabytes(), 0);
    // Recording time is free megabytes divided by MegabytesPerHour and truncated to whole hours:
    // 472 free gives 134, since 472 / 3.5 is about 134.9.
    return json::Object{
        {Data::DeviceKey::SerialNumber, json::String(facts.serialnum)},
        {Data::DeviceKey::SoftwareVersion, json::String(facts.softversion)},
        {Data::DeviceKey::FreeSpace, Num(free)},
        {Data::DeviceKey::TotalSpace, Num(facts.totalspace)},
        {Data::DeviceKey::CardCount, Num(static_cast<long long>(store_.CardCount()))},
        {Data::DeviceKey::CallCount, Num(callCount)},
        {Data::DeviceKey::RingCount, Num(static_cast<long long>(store_.MediaCount(MediaKind::Ringtone)))},
        {Data::DeviceKey::RecordingTime, Num(static_cast<long long>(free / MegabytesPerHour))},
        {Data::DeviceKey::RecordingCount, Num(static_cast<long long>(store_.RecordingCount()))}};
}

Answer RequestHandler::GetCount(const RequestHead& head)
{
    const double session = head.session.value_or(0);
    long long count = 0;
    switch (head.type) {
    case Type::CallRecords: count = static_cast<long long>(store_.CallCount()); break;
    case Type::DialledCalls:
    case Type::ReceivedCalls:
    // The three call-list types pass their offset from DialledCalls to CallCount(int) as the call
    // type.
    case Type::MissedCalls: count = static_cast<long long>(store_.CallCount(head.type - Type::DialledCalls)); break;
    case Type::Recordings:
    // Both recording types count every recording of every record, including those of records
    // outside the call lists.
    case Type::RecordingCount: count = static_cast<long long>(store_.RecordingCount()); break;
    case Type::Pictures: count = static_cast<long long>(store_.MediaCount(MediaKind::Picture)); break;
    case Type::Ringtones: count = static_cast<long long>(store_.MediaCount(MediaKind::Ringtone)); break;
    case Type::GroupDirectory: count = static_cast<long long>(store_.DirectoryCount()); break;
    case Type::ContactCards: count = static_cast<long long>(store_.CardCount()); break;
    default: return Fail(head, ReturnCode::Unsupported, "不支持的资源类型");
    }
    return Ok(session, json::Object{{Key::Count, Num(count)}}, "count " + std::to_string(count));
}

Answer RequestHandler::Query(const RequestHead& head, const json::Object& data)
{
    const double session = head.session.value_or(0);
    if (head.type == Type::DeviceInfo)
        return Ok(session, DeviceInfo(), "device information");
    // Types from DialledCalls through RecordingCount ask for a number, so they get the same reply
    // as GetCount.
    if (head.type >= Type::DialledCalls && head.type <= Type::RecordingCount)
        return GetCount(head);

    const int begin = RecordJson::IntOr(data, Key::Begin, 0);
    // The count member is read as the index of the last item, not as a number of items: begin 10,
    // count 19 asks for positions 10 to 19, and a missing count gives -1 and so an empty window.
    const int last = RecordJson::IntOr(data, Key::Count, -1);
    const auto [first, end] = Window(begin, last);
    json::Array children;
    if (head.type == Type::CallRecords) {
        // The call type chooses which call list is windowed; a missing one reads as 0.
        const int calltype = RecordJson::IntOr(data, Key::CallType, 0);
        children = ToChildren(store_.CallWindow(calltype, first, end), RecordJson::FromCallForReply);
    } else if (head.type == Type::ContactCards) {
        children = ToChildren(store_.CardWindow(first, end), RecordJson::FromCard);
    } else if (head.type == Type::GroupDirectory) {
        children = ToChildren(store_.DirectoryWindow(first, end), RecordJson::FromEntry);
    } else if (const std::optional<MediaKind> kind = MediaOf(head.type)) {
        // Media lists are copied whole and windowed here, because the store offers no media
        // window.
        children = WindowOf(store_.Media(*kind), begin, last, [kind](const MediaItem& item) {
            // The picture page reads names in UTF-8; requests still carry them in GBK.
            const std::string listed = *kind == MediaKind::Picture ? Utf8(item.name) : item.name;
            json::Object child{{Key::Name, json::String(listed)}};
            // Ringtones list their duration in seconds, and pictures list their size.
            if (*kind == MediaKind::Ringtone)
                child[Key::Duration] = Num(item.duration);
            else
                child[Key::Size] = Num(item.size);
            return child;
        });
    } else {
        return Fail(head, ReturnCode::Unsupported, "不支持的资源类型");
    }
    const std::string summary = std::to_string(children.Size()) + " children";
    return Ok(session, Children(std::move(children)), summary);
}

Answer RequestHandler::QuerySound(const RequestHead& head, int kind, const json::Object& data)
{
    const double session = head.session.value_or(0);
    // A sound file is answered with the raw file bytes in `raw` rather than with a JSON envelope.
    if (kind == SoundRequest::SoundFile) {
        const std::string& path = data[Key::Name].As<json::String>().Value();
        Answer answer;
        answer.raw = store_.ReadRecording(path);
        // The summary shows the GBK device path converted to UTF-8.
        answer.summary =
            answer.raw ? std::to_string(answer.raw->size()) + " bytes of " + Utf8(path) : "no recording " + Utf8(path);
        if (!answer.raw)
            answer.raw.emplace(); // an empty answer: the program finds no bytes
        return answer;
    }
    const int index = RecordJson::IntOr(data, Key::IndexRecord, 0);
    // At least one recording is asked for, even when rcCount is missing, zero or negative.
    const int count = std::max(RecordJson::IntOr(data, Key::RcCount, 1), 1);
    json::Array children;
    if (kind == SoundRequest::SoundsOfRecord) {
        const std::optional<CallRecord> record = store_.CallWithIndex(index);
        if (!record)
            return Fail(head, ReturnCode::NotFound, "记录不存在");
        // Every recording of that one record is listed by RecordingName, in the record's order.
        for (const Recording& recording : record->recordings)
            children.push_back(json::Object{{Key::Name, json::String(RecordingName(*record, recording))}});
    } else if (kind == SoundRequest::SoundAtIndex) {
        // Index and count give positions index to index + count - 1, widened to long long so a
        // large count cannot overflow int: index 3, count 2 gives [3, 5), and a negative index
        // starts at 0.
        const auto [first, end] = Window(index, static_cast<long long>(index) + count - 1);
        children = ToChildren(store_.RecordingNames(first, end), [](const std::string& name) {
            return json::Object{{Key::Name, json::String(name)}};
        });
    } else {
        return Fail(head, ReturnCode::Unsupported, "不支持的请求");
    }
    const std::string summary = std::to_string(children.Size()) + " recordings";
    return Ok(session, Children(std::move(children)), summary);
}

Answer RequestHandler::Create(const RequestHead& head, const json::Object& data)
{
    const double session = head.session.value_or(0);
    if (head.type == Type::ContactCards || head.type == Type::GroupDirectory) {
        // Any non-zero isReset empties the list before the batch is appended.
        const bool reset = RecordJson::IntOr(data, Key::IsReset, 0) != 0;
        const json::Array& children = data[Key::Children].As<json::Array>();
        bool stored = false;
        // The whole batch is converted before the store is called, so a malformed child throws out
        // of Create with nothing stored.
        if (head.type == Type::ContactCards) {
            std::vector<Card> cards;
            for (const json::UnknownElement& child : children)
                cards.push_back(RecordJson::ToCard(child.As<json::Object>()));
            stored = store_.StoreCards(cards, reset);
        } else {
            std::vector<DirectoryEntry> entries;
            for (const json::UnknownElement& child : children)
                entries.push_back(RecordJson::ToEntry(child.As<json::Object>()));
            stored = store_.StoreDirectory(entries, reset);
        }
        if (!stored)
            return Fail(head, ReturnCode::StorageFailed, "存储失败");
        return Ok(session, json::Object{},
                  std::string(reset ? "reset, " : "") + "stored " + std::to_string(children.Size()));
    }
    const std::optional<MediaKind> kind = MediaOf(head.type);
    if (!kind)
        return Fail(head, ReturnCode::Unsupported, "不支持的资源类型");
    const std::string& name = data[Key::Name].As<json::String>().Value();
    // The name must be one valid GBK path component before the store is asked about it.
    if (!PhoneStore::IsValidMediaName(name))
        return Fail(head, ReturnCode::BadRequest, "文件名无效");
    // An existing file is refused rather than overwritten, although StoreMedia would replace it.
    if (store_.HasMedia(*kind, name))
        return Fail(head, ReturnCode::AlreadyExists, "文件已存在");
    Answer answer = Ok(session, json::Object{}, "ready for " + Utf8(name));
    // Only a pending upload with empty bytes is returned; the store is not written here.
    answer.upload = PendingUpload{*kind, head.type, name, {}};
    return answer;
}

Answer RequestHandler::Destroy(const RequestHead& head, const json::Object& data)
{
    const double session = head.session.value_or(0);
    const std::optional<MediaKind> kind = MediaOf(head.type);
    if (!kind)
        return Fail(head, ReturnCode::Unsupported, "不支持的资源类型");
    const std::string& name = data[Key::Name].As<json::String>().Value();
    // Only pictures and ringtones can be deleted; a missing file and a failed removal both answer
    // not found.
    if (!store_.DestroyMedia(*kind, name))
        return Fail(head, ReturnCode::NotFound, "文件不存在");
    return Ok(session, json::Object{}, "deleted " + Utf8(name));
}

} // namespace Standin
