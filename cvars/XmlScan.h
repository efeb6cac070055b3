// A non-recursive pre-scan of an XML text that follows TinyXML 2.6's own
// reading rules (white space, byte-order marks, UTF-8 sequences, character
// references, comments, CDATA, declarations): where the document's first
// element ends and how deeply elements nest inside it. TinyXML parses, prints
// and frees nested elements recursively, and checks for a repeated attribute
// by walking the element's list, so a text is measured here before TinyXML
// sees it.
#pragma once

#include <string>

namespace ConsoleVars {

// Deeper than any variable file (two levels, three for a value that is
// itself markup); far below what exhausts the stack.
const int maxXmlDepth = 256;
// Variable files have no attributes at all.
const int maxXmlAttributes = 64;

struct XmlExtent {
    std::string text; // what TinyXML may read: the text up to the end of the
                      // first element, cut at a NUL byte, followed by NUL
                      // bytes so that no multi-byte step runs off the end
    int depth;        // deepest element nesting TinyXML reaches in text
    bool tooDeep;     // nesting beyond maxXmlDepth: do not parse
    bool tooManyAttributes; // an element with more than maxXmlAttributes
};

XmlExtent ScanFirstElement(const std::string& text);

} // namespace ConsoleVars
