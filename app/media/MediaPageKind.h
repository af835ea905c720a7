#pragma once

#include <atomic>

// Every point in which the ringtone page and the picture page differ.
struct MediaPageKind {
    int pageId;
    int phoneListId;
    const wchar_t* libraryFile; // under the documents folder
    const int* newRowImage; // image of the "添加..." row
    const int* rowImage; // image of a library row
    const wchar_t* fileFilter;
    int resourceType;
    const wchar_t* secondColumn;
    // Counts and progress: "首" or "张"; the count label puts a blank before it.
    const wchar_t* unit;
    // The items on the telephone as last known, shown by the home page.
    std::atomic<int>* phoneCount;
    // The telephone's names and messages come in GBK, or else in UTF-8. Requests carry GBK always.
    bool namesInGbk;
    // The second column shows a length, or else a size.
    bool showsDuration;
    // Only the checked or selected library rows are uploaded, each unchecked after its turn, and
    // the done count is the uploads that succeeded; otherwise every row, counted by its index.
    bool uploadsChosenRows;
    // The page keeps g_ringListCount and loads the telephone list again on every show while it is
    // 0; the uploads end with one more progress update.
    bool keepsListCount;

    const wchar_t* toPhoneTip;
    const wchar_t* libraryDeleteQuestion;
    const wchar_t* phoneDeleteQuestion;
    const wchar_t* libraryNotSaved;
    const wchar_t* loadMessage;
    const wchar_t* loadDone;
    const wchar_t* uploadMessage;
    const wchar_t* deleteMessage;
    const wchar_t* deletingItem;
    const wchar_t* deleteDone;
};

extern const MediaPageKind kMusicKind;
extern const MediaPageKind kPictureKind;
