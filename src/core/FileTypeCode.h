#pragma once
// The kind of a file list item; it picks the item's icons and drives the type filter
// of the search. Numbers are stored in rows and compared by callers, so they never change.

#include <cstdint>

enum class FileTypeCode : int32_t {
    Other = 0,
    Image = 1,
    Audio = 2,
    Video = 3,
    Document = 4,      // word-processor document
    Text = 5,
    Book = 6,          // e-book or PDF
    Zip = 7,
    Presentation = 8,
    Spreadsheet = 9,
    Contact = 10,
    DiskImage = 11,
    Folder = 12,       // set for folders by whoever builds the row, never from an extension
    Archive = 13,      // icon only
    M4a = 14,          // icon only
    Mav = 15,
    All = 16,          // search filter value only
};
