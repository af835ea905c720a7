#pragma once

#include <QRect>

#include <memory>
#include <vector>

class BasePage;

// One page of the main window: the navigation command that shows it, the footer's path text,
// its navigation button (none for the pages reached by command only) and how it is made.
struct PageRow {
    int command;
    const wchar_t* footerPath;
    const wchar_t* normalImage; // null when the page has no navigation button
    const wchar_t* highlightedImage;
    QRect button;
    std::unique_ptr<BasePage> (*make)(); // null for the home page, which the shell makes
};

// The pages in command order, 5003 to 5008; the data pages are made in this order too.
const std::vector<PageRow>& PageTable();
