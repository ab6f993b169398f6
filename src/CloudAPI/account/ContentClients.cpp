/*
 * Registers one factory on the session class for each kind of account content client: history,
 * favourites, share links and starred shares.
 */
#include "CloudAPI/account/ContentClients.h"

#include "CloudAPI/account/AccessHistory.h"
#include "CloudAPI/account/CollectionFavorite.h"
#include "CloudAPI/account/CollectionShare.h"
#include "CloudAPI/account/FileSync.h"
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "CloudAPI/account/Share.h"

void ContentClients::registerFactories()
{
    using Client = LoginAuthorizationDrive::AccountClient;
    // Each factory makes a new client with make_shared, so no two calls ever share an instance.
    LoginAuthorizationDrive::setAccountClientFactory(Client::AccessHistory,
                                                     [] { return std::make_shared<AccessHistory>(); });
    LoginAuthorizationDrive::setAccountClientFactory(Client::CollectionFavorite,
                                                     [] { return std::make_shared<CollectionFavorite>(); });
    LoginAuthorizationDrive::setAccountClientFactory(Client::Share, [] { return std::make_shared<Share>(); });
    LoginAuthorizationDrive::setAccountClientFactory(Client::CollectionShare,
                                                     [] { return std::make_shared<CollectionShare>(); });
}
