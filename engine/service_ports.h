// Ports of services other than the web's.
#pragma once

#include "engine/url_entry.h"

namespace gtrx {

// Whether entry is an http or https URL on a port of another service (the
// ports browsers never send HTTP to, as the Fetch standard lists them: FTP,
// SSH, SMTP, IRC and the like). Such a request could be taken for that
// service's commands, so the run never sends it, whoever names it.
bool OnAnotherServicesPort(const UrlEntry& entry);

}  // namespace gtrx
