#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <utility>
#include <vector>

#include "json/Elements.h"
#include "protocol/ProtocolConstants.h"
#include "standin/SampleData.h"

namespace PhonebookTest {

// A stand-in telephone with only a phone book and a group directory.
inline Standin::SampleOptions BookSample(int cards, int entries)
{
    Standin::SampleOptions sample;
    sample.cards = cards;
    sample.directoryEntries = entries;
    sample.calls = 0;
    sample.localRecordings = 0;
    sample.ringtones = 0;
    sample.pictures = 0;
    return sample;
}

// The requests of one method from `first` on: (begin, count field) of a window read, or
// (isreset, number of children) of a sync batch.
inline std::vector<std::pair<int, int>> Heard(const std::vector<json::Object>& requests, std::size_t first,
                                              const char* method)
{
    const auto number = [](const json::Object& data, const char* key) {
        return static_cast<int>(data[key].As<json::Number>().Value());
    };
    std::vector<std::pair<int, int>> heard;
    for (std::size_t i = first; i < requests.size(); ++i) {
        if (requests[i][Data::Key::Method].As<json::String>().Value() != method)
            continue;
        const json::Object& data = requests[i][Data::Key::Data].As<json::Object>();
        if (data.Find(Data::Key::IsReset) != data.End())
            heard.emplace_back(number(data, Data::Key::IsReset),
                               static_cast<int>(data[Data::Key::Children].As<json::Array>().Size()));
        else
            heard.emplace_back(number(data, Data::Key::Begin), number(data, Data::Key::Count));
    }
    return heard;
}

// The names in a folder, sorted.
inline std::vector<std::string> FolderNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Rows of a query on a database file, each as texts.
inline std::vector<std::vector<std::string>> Query(const std::filesystem::path& database, const std::string& sql)
{
    sqlite3* handle = nullptr;
    EXPECT_EQ(sqlite3_open_v2(database.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
    std::vector<std::vector<std::string>> rows;
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
            row.emplace_back(text ? text : "");
        }
        rows.push_back(row);
    }
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    return rows;
}

} // namespace PhonebookTest
