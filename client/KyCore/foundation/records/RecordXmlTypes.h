#pragma once

// The XML reader's types that the record interfaces name. The record headers need
// their names only; the sources that read records include the reader itself, so the
// reader stays out of every header that windows and plug-ins include.
namespace pugi {
class xml_attribute;
class xml_document;
class xml_node;
struct xml_node_struct;
}  // namespace pugi
