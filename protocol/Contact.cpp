#include "protocol/Contact.h"

#include "protocol/Envelope.h"
#include "protocol/ProtocolConstants.h"
#include "util/StringOp.h"

namespace Data {

namespace StringOp = Util::Text::StringOp;
using Envelope::AnsiString;
using Envelope::IntegerMember;
using Envelope::Number;
using Envelope::StringMember;
using Envelope::Utf8String;

namespace {

struct StringField {
    const char* key;
    std::wstring ContactInfo::*member;
};

constexpr const char* CardType = "cardtype";

// ContactInfo's strings after "name" and "cardtype", in member order.
const StringField LaterStrings[] = {
    {"groupname", &ContactInfo::groupname},
    {"mobilestelephone", &ContactInfo::mobilestelephone},
    {"mobilestelephone2", &ContactInfo::mobilestelephone2},
    {"workstelephone", &ContactInfo::workstelephone},
    {"workstelephone2", &ContactInfo::workstelephone2},
    {"company", &ContactInfo::company},
    {"department", &ContactInfo::department},
    {"duty", &ContactInfo::duty},
    {"email", &ContactInfo::email},
    {"homesite", &ContactInfo::homesite},
    {"address", &ContactInfo::address},
    {"postcode", &ContactInfo::postcode},
    {"memo", &ContactInfo::memo},
};

} // namespace

CardInfo CardInfo::CardFromJson(const json::Object& card)
{
    CardInfo result;
    result.name = StringOp::ToUnicode(StringMember(card, "name"));
    result.pyt = StringOp::ToUnicode(StringMember(card, "pyt"));
    result.tel = StringOp::ToUnicode(StringMember(card, "tel"));
    result.type = StringOp::ToUnicode(StringOp::FromIntU(IntegerMember(card, "type")));
    return result;
}

json::Object CardInfo::CardToJson() const
{
    json::Object card;
    card["name"] = AnsiString(name);
    card["pyt"] = AnsiString(pyt);
    card["tel"] = AnsiString(tel);
    card["type"] = Number(StringOp::ToInt(type, 10));
    return card;
}

ContactInfo ContactInfo::FromJson(const json::Object& contact)
{
    ContactInfo result;
    result.name = StringOp::FromUTF8(StringMember(contact, "name"));
    result.cardtype = StringOp::FromInt(IntegerMember(contact, CardType), 0, 0);
    for (const auto& field : LaterStrings)
        result.*field.member = StringOp::FromUTF8(StringMember(contact, field.key));
    return result;
}

json::Object ContactInfo::ToJson() const
{
    json::Object contact;
    contact["name"] = Utf8String(name);
    contact[CardType] = Number(StringOp::ToInt(cardtype, 10));
    for (const auto& field : LaterStrings)
        contact[field.key] = Utf8String(this->*field.member);
    return contact;
}

SyncContact::SyncContact(bool isreset) : isreset(isreset)
{
    method = Method::Create;
}

void SyncContact::AppendCard(const CardInfo& card)
{
    cards.push_back(card);
}

void SyncContact::AppendCard(const std::vector<CardInfo>& list)
{
    cards.insert(cards.end(), list.begin(), list.end());
}

void SyncContact::AppendContact(const ContactInfo& contact)
{
    contacts.push_back(contact);
}

void SyncContact::AppendContact(const std::vector<ContactInfo>& list)
{
    contacts.insert(contacts.end(), list.begin(), list.end());
}

std::string SyncContact::serialize_() const
{
    json::Array children;
    for (const auto& card : cards)
        children.push_back(card.CardToJson());
    s_rawReply_ = 0;
    return Envelope::WriteBatch(AnsiString(method), ResourceType::ContactCards, session, std::move(children), isreset);
}

} // namespace Data
