#include "ui/pages/CLXTransferStandIn.h"

CLXTransferStandIn& CLXTransferStandIn::shared()
{
    static CLXTransferStandIn* const standIn = new CLXTransferStandIn;
    return *standIn;
}
