#include "app/phonebook/DeviceBook.h"

#include "app/phonebook/PhonebookTexts.h"
#include "protocol/Envelope.h"
#include "util/StringOp.h"

namespace DeviceBook {

std::optional<int> GetCount(int type)
{
    Data::GetCount request(type);
    const json::Object reply = request.Transfer();
    const auto data = reply.Find(Data::Key::Data);
    if (data == reply.End() || !data->element.Is<json::Object>())
        return std::nullopt;
    const json::Object& fields = data->element.As<json::Object>();
    const auto count = fields.Find(Data::Key::Count);
    if (count == fields.End() || !count->element.Is<json::Number>())
        return 0;
    const int value = Data::Envelope::TruncateToInt(count->element.As<json::Number>().Value());
    // No telephone holds that many; reading them would keep the device thread for hours.
    if (value < 0 || value > Data::DeviceRequest::MaxListedCount)
        return std::nullopt;
    return value;
}

const json::Array& ChildrenOf(const json::Object& reply)
{
    static const json::Array none;
    const json::Object& data = reply[Data::Key::Data].As<json::Object>();
    const auto children = data.Find(Data::Key::Children);
    return children == data.End() ? none : children->element.As<json::Array>();
}

bool Accepted(const json::Object& reply)
{
    const auto code = reply.Find(Data::Key::ReturnCode);
    return code != reply.End() && code->element.Is<json::Number>() && code->element.As<json::Number>().Value() == 0;
}

std::wstring BatchFailed(const TransferPlan::Span& batch)
{
    using namespace PhonebookText;
    const auto decimal = [](int value) { return Util::Text::StringOp::FromInt(value, 0, 0); };
    return kBatchFrom + decimal(batch.first) + kBatchTo + decimal(batch.last) + kBatchFailed;
}

} // namespace DeviceBook
