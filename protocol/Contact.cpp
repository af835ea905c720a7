/*
 * Converts contacts and contact cards between their wide-string structs and json::Object through
 * the Envelope helpers. CardInfo uses AnsiString and the CardKey names, while ContactInfo uses
 * Utf8String and literal keys. The LaterStrings table of pointers to members lets FromJson and
 * ToJson walk the same string fields with one loop each. SyncContact passes its cards to Write
 * along with CardToJson.
 */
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
    // Pointer to the ContactInfo string that this key is read into and written from.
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
    result.name = StringOp::ToUnicode(StringMember(card, CardKey::Name));
    result.pyt = StringOp::ToUnicode(StringMember(card, CardKey::Pyt));
    result.tel = StringOp::ToUnicode(StringMember(card, CardKey::Tel));
    // The card type arrives as an integer member and is kept as text; CardToJson turns it back
    // into a number with base 10.
    result.type = StringOp::ToUnicode(StringOp::FromIntU(IntegerMember(card, CardKey::Type)));
    return result;
}

json::Object CardInfo::CardToJson() const
{
    json::Object card;
    card[CardKey::Name] = AnsiString(name);
    card[CardKey::Pyt] = AnsiString(pyt);
    card[CardKey::Tel] = AnsiString(tel);
    card[CardKey::Type] = Number(StringOp::ToInt(type, 10));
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
    // Every key is new to contact, so operator[] appends them in order: name, cardtype, then the
    // LaterStrings order.
    contact[CardType] = Number(StringOp::ToInt(cardtype, 10));
    for (const auto& field : LaterStrings)
        contact[field.key] = Utf8String(this->*field.member);
    return contact;
}

SyncContact::SyncContact(bool isreset) : SyncBatch(isreset)
{}

std::string SyncContact::serialize_() const
{
    // &CardInfo::CardToJson is the member function that turns one card into its Object.
    return Write(AnsiString(method), ResourceType::ContactCards, cards, &CardInfo::CardToJson);
}

} // namespace Data
