// A non-recursive pre-scan of an XML text that follows TinyXML's own reading
// rules: where the document's first element ends and how deeply elements
// nest inside it. TinyXML parses nested elements recursively, so a text is
// measured here before it is handed to TinyXML.
#pragma once

#include <string>

namespace ConsoleVars {

struct XmlExtent {
    size_t end; // TinyXML reads nothing past this point of the text
    int depth;  // deepest element nesting TinyXML can reach before end
};

// Deeper than any variable file; far below what exhausts the stack.
const int maxXmlDepth = 256;

XmlExtent ScanFirstElement(const std::string& text);

} // namespace ConsoleVars
