/*
 * Converts group-directory entries to and from JSON through the shared EntryKey field table. It
 * serialises a SyncInnerContact's entries as a GroupDirectory batch.
 */
#include "protocol/InnerContact.h"

#include "protocol/Envelope.h"
#include "protocol/ProtocolConstants.h"
#include "util/StringOp.h"

namespace Data {

namespace StringOp = Util::Text::StringOp;
using Envelope::Number;
using Envelope::StringMember;
using Envelope::Utf8String;

InnerContactInfo InnerContactInfo::FromJson(const json::Object& entry)
{
    InnerContactInfo result;
    // Each key is looked up by name, so JSON order is free. A missing key throws out of the loop,
    // and no partial entry is returned.
    for (const std::size_t position : EntryKey::MemberOrder) {
        const auto& [key, member] = EntryKey::Fields<InnerContactInfo>[position];
        result.*member = StringOp::FromUTF8(StringMember(entry, key));
    }
    return result;
}

json::Object InnerContactInfo::ToJson() const
{
    json::Object entry;
    for (const auto& [key, member] : EntryKey::Fields<InnerContactInfo>)
        entry[key] = Utf8String(this->*member);
    return entry;
}

SyncInnerContact::SyncInnerContact(bool isreset) : SyncBatch(isreset)
{}

std::string SyncInnerContact::serialize_() const
{
    // Each entry's JSON comes from ToJson, so "duty" follows the departments.
    return Write(Utf8String(method), ResourceType::GroupDirectory, contacts, &InnerContactInfo::ToJson);
}

} // namespace Data
