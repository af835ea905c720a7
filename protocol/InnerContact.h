#pragma once

#include <string>
#include <vector>

#include "json/Elements.h"
#include "protocol/SyncBatch.h"

namespace Data {

// An entry of the telephone's group directory; all nine strings travel as UTF-8.
struct InnerContactInfo {
    std::wstring name;
    std::wstring mobilestelephone;
    std::wstring mobilestelephone2;
    std::wstring workstelephone;
    std::wstring workstelephone2;
    std::wstring duty;
    std::wstring department1;
    std::wstring department2;
    std::wstring department3;

    // Keys are found by name, in any order. Throws json::Exception for a missing key or a non-string.
    static InnerContactInfo FromJson(const json::Object& entry);
    // Writes "duty" after the three departments, the order the telephone uses.
    json::Object ToJson() const;
};

// Writes a batch of entries to the telephone's group directory, optionally replacing it.
class SyncInnerContact : public SyncBatch {
public:
    explicit SyncInnerContact(bool isreset);

    void AppendContact(const InnerContactInfo& entry) { contacts.push_back(entry); }
    void AppendContact(const std::vector<InnerContactInfo>& list) { Append(contacts, list); }

    std::vector<InnerContactInfo> contacts;

private:
    std::string serialize_() const override;
};

} // namespace Data
