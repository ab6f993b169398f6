#pragma once
// The pages the program shows in the main page, registered once at start-up: a
// cloud's folders, the home page, search results, history, favourites, trash and
// shares.

namespace ProgramPages {

void registerPageFactories();

} // namespace ProgramPages
