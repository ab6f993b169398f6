#pragma once
// What a sidebar entry or a cloud is: 0 to 6 are pages of the sidebar, 8 and above clouds.

#include <cstdint>

enum class CloudCategory : int32_t {
    Home = 0,
    AddCloud = 1,
    MoreClouds = 2,
    History = 3,
    Shares = 4,
    Favourites = 5,
    Trash = 6,
    GoogleDrive = 8,
    Dropbox = 9,
    OneDrive = 10,
    Box = 11,
    PCloud = 12,
    Facebook = 13,
    Twitter = 14,
    Instagram = 15,
    ICloudDrive = 16,
    GooglePhotos = 17,
    Samsung = 18,
    Yandex = 19,
};
