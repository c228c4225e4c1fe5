// hub/print's own bridge to Qt PrintSupport's printer, shared by its source files
// (PrinterSetup.cpp, PrintDevice.cpp). The library links Qt PrintSupport privately: nothing
// outside hub/print includes this header.
#pragma once

#include "hub/print/PrinterSetup.h"

#include <QPrinter>

namespace tamsel::hub {

// The printer's setup as a print dialog left it.
PrinterSetup setupFromPrinter(QPrinter& printer);
// Points printer at setup's CUPS printer with its paper, orientation, colour, duplex and driver
// options, the printable area the device allows, and the resolution the hub composes pages at
// (printResolution).
void applySetup(const PrinterSetup& setup, QPrinter& printer);

}  // namespace tamsel::hub
