/*
 * Sets up a batch request with its reset flag and the create method name.
 */
#include "protocol/SyncBatch.h"

#include "protocol/ProtocolConstants.h"

namespace Data {

SyncBatch::SyncBatch(bool isreset) : isreset(isreset)
{
    method = Envelope::WideName(Method::Create);
}

} // namespace Data
