#include "protocol/InnerContact.h"

#include "protocol/Envelope.h"
#include "protocol/ProtocolConstants.h"
#include "util/StringOp.h"

namespace Data {

namespace StringOp = Util::Text::StringOp;
using Envelope::Number;
using Envelope::StringMember;
using Envelope::Utf8String;

namespace {

struct StringField {
    const char* key;
    std::wstring InnerContactInfo::*member;
};

// Member order, in which FromJson reads.
const StringField MemberOrder[] = {
    {"name", &InnerContactInfo::name},
    {"mobilestelephone", &InnerContactInfo::mobilestelephone},
    {"mobilestelephone2", &InnerContactInfo::mobilestelephone2},
    {"workstelephone", &InnerContactInfo::workstelephone},
    {"workstelephone2", &InnerContactInfo::workstelephone2},
    {"duty", &InnerContactInfo::duty},
    {"department1", &InnerContactInfo::department1},
    {"department2", &InnerContactInfo::department2},
    {"department3", &InnerContactInfo::department3},
};

// Wire order, in which ToJson writes.
const StringField WireOrder[] = {
    {"name", &InnerContactInfo::name},
    {"mobilestelephone", &InnerContactInfo::mobilestelephone},
    {"mobilestelephone2", &InnerContactInfo::mobilestelephone2},
    {"workstelephone", &InnerContactInfo::workstelephone},
    {"workstelephone2", &InnerContactInfo::workstelephone2},
    {"department1", &InnerContactInfo::department1},
    {"department2", &InnerContactInfo::department2},
    {"department3", &InnerContactInfo::department3},
    {"duty", &InnerContactInfo::duty},
};

} // namespace

InnerContactInfo InnerContactInfo::FromJson(const json::Object& entry)
{
    InnerContactInfo result;
    for (const auto& field : MemberOrder)
        result.*field.member = StringOp::FromUTF8(StringMember(entry, field.key));
    return result;
}

json::Object InnerContactInfo::ToJson() const
{
    json::Object entry;
    for (const auto& field : WireOrder)
        entry[field.key] = Utf8String(this->*field.member);
    return entry;
}

SyncInnerContact::SyncInnerContact(bool isreset) : isreset(isreset)
{
    method = Method::Create;
}

void SyncInnerContact::AppendContact(const InnerContactInfo& entry)
{
    contacts.push_back(entry);
}

void SyncInnerContact::AppendContact(const std::vector<InnerContactInfo>& list)
{
    contacts.insert(contacts.end(), list.begin(), list.end());
}

std::string SyncInnerContact::serialize_() const
{
    json::Array children;
    for (const auto& entry : contacts)
        children.push_back(entry.ToJson());
    s_rawReply_ = 0;
    return Envelope::WriteBatch(Utf8String(method), ResourceType::GroupDirectory, session, std::move(children),
                                isreset);
}

} // namespace Data
