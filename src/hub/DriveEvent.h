#pragma once
// What a listing or file-operation result reported to a screen is about.

#include <cstdint>

enum class DriveEvent : int32_t {
    Rename = 3,
    Copy = 4,
    Move = 5,
    Delete = 9,
    FolderListing = 13,
    NewFolder = 14,
};
