#include "cvars/XmlScan.h"

namespace ConsoleVars {

XmlExtent ScanFirstElement(const std::string& text)
{
    XmlExtent extent;
    extent.end = text.size();
    extent.depth = 0;
    return extent;
}

} // namespace ConsoleVars
