#pragma once
// The date filter of a search, by calendar days d from the start of the item's day
// to the start of today (the user's time zone; a future item gives a negative d).

#include <cstdint>

enum class SearchDateCode : int32_t {
    Within30Days = 0,  // d <= 30
    Within7Days = 1,   // d <= 7
    Yesterday = 2,     // d == 1
    Today = 3,         // d == 0
    AnyDate = 4,       // no date test
    // any other value: no item passes
};
