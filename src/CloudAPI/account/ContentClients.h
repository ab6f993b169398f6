#pragma once
// Puts the account server's content clients in place: the session makes its history,
// favourites, share-link and starred-share clients with them at sign-in. Called once at start-up,
// before the first sign-in; calling it again changes nothing.

namespace ContentClients {
void registerFactories();
} // namespace ContentClients
