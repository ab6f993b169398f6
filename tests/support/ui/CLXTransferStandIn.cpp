#include "support/ui/CLXTransferStandIn.h"

CLXTransferStandIn& CLXTransferStandIn::shared()
{
    static CLXTransferStandIn* const standIn = new CLXTransferStandIn;
    return *standIn;
}
