#include "CloudAPI/model/CLXClipboard.h"

CLXClipboard& CLXClipboard::singleton()
{
    // Function-local statics are created once, under the runtime's own lock.
    static CLXClipboard instance;
    return instance;
}
