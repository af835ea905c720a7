#pragma once

#include <string>
#include <vector>

#include "json/Elements.h"
#include "protocol/SyncBatch.h"

namespace Data {

// A card of the telephone's phone book. Its strings travel as ANSI code page (GBK) bytes;
// the group travels as a number and is held here as decimal text.
struct CardInfo {
    std::wstring name;
    std::wstring pyt;
    std::wstring tel;
    std::wstring type;

    // Throws json::Exception for a missing key or a value of another type.
    static CardInfo CardFromJson(const json::Object& card);
    json::Object CardToJson() const;
};

// A fuller contact record; its strings travel as UTF-8, `cardtype` as a number.
struct ContactInfo {
    std::wstring name;
    std::wstring cardtype;
    std::wstring groupname;
    std::wstring mobilestelephone;
    std::wstring mobilestelephone2;
    std::wstring workstelephone;
    std::wstring workstelephone2;
    std::wstring company;
    std::wstring department;
    std::wstring duty;
    std::wstring email;
    std::wstring homesite;
    std::wstring address;
    std::wstring postcode;
    std::wstring memo;

    // Throws json::Exception for a missing key or a value of another type.
    static ContactInfo FromJson(const json::Object& contact);
    json::Object ToJson() const;
};

// Writes a batch of cards to the telephone's phone book, optionally replacing it.
class SyncContact : public SyncBatch {
public:
    explicit SyncContact(bool isreset);

    void AppendCard(const CardInfo& card) { cards.push_back(card); }
    void AppendCard(const std::vector<CardInfo>& list) { Append(cards, list); }
    // Kept with the request but never sent.
    void AppendContact(const ContactInfo& contact) { contacts.push_back(contact); }
    void AppendContact(const std::vector<ContactInfo>& list) { Append(contacts, list); }

    std::vector<ContactInfo> contacts;
    std::vector<CardInfo> cards;

private:
    std::string serialize_() const override;
};

} // namespace Data
