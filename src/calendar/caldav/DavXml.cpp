#include "calendar/caldav/DavXml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>
#include <unicode/utf8.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>

namespace dorvane::caldav {

namespace {

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

std::string textOf(const xmlNode* node) {
    std::string result;
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            if (child->content) result += reinterpret_cast<const char*>(child->content);
        } else if (child->type == XML_ELEMENT_NODE) {
            result += textOf(child);
        }
    }
    return result;
}

XmlElement elementOf(const xmlNode* node) {
    XmlElement element;
    element.ns = node->ns && node->ns->href ? reinterpret_cast<const char*>(node->ns->href) : "";
    element.name = reinterpret_cast<const char*>(node->name);
    element.text = textOf(node);
    for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
        xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
        element.attributes.emplace_back(reinterpret_cast<const char*>(attribute->name),
                                        value ? reinterpret_cast<const char*>(value) : "");
        xmlFree(value);
    }
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) element.children.push_back(elementOf(child));
    }
    return element;
}

// `body` with each ill-formed UTF-8 part as U+FFFD: one stray byte (a display name saved in
// another encoding) would otherwise make libxml2 refuse the whole answer.
std::string withWellFormedUtf8(std::string_view body) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(body.data());
    const auto length = static_cast<std::int32_t>(body.size());
    std::string result;
    result.reserve(body.size());
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t start = i;
        UChar32 codePoint = 0;
        U8_NEXT(bytes, i, length, codePoint);
        if (codePoint < 0) {
            result += "\xEF\xBF\xBD";
        } else {
            result.append(body.data() + start, static_cast<std::size_t>(i - start));
        }
    }
    return result;
}

struct DocDeleter {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

struct ReaderDeleter {
    void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
};

std::string hrefOf(const XmlElement& element) {
    const XmlElement* href = element.child(davNs, "href");
    return href ? trimmed(href->text) : std::string();
}

// A <response> element read: its href, its own status and the properties of 2xx propstats.
DavResponse responseOf(XmlElement&& item) {
    DavResponse response;
    response.href = hrefOf(item);
    if (const XmlElement* status = item.child(davNs, "status")) {
        response.status = statusOfLine(trimmed(status->text));
    }
    for (XmlElement& propstat : item.children) {
        if (!propstat.is(davNs, "propstat")) continue;
        const XmlElement* status = propstat.child(davNs, "status");
        const int code = status ? statusOfLine(trimmed(status->text)) : 0;
        XmlElement* prop = nullptr;
        for (XmlElement& child : propstat.children) {
            if (child.is(davNs, "prop")) {
                prop = &child;
                break;
            }
        }
        if (code / 100 != 2 || !prop) continue;
        for (XmlElement& property : prop->children) {
            response.properties.push_back(std::move(property));
        }
    }
    return response;
}

}  // namespace

const XmlElement* XmlElement::child(std::string_view wantedNs, std::string_view wantedName) const {
    for (const XmlElement& element : children) {
        if (element.is(wantedNs, wantedName)) return &element;
    }
    return nullptr;
}

std::string XmlElement::attribute(std::string_view attributeName) const {
    for (const auto& [key, value] : attributes) {
        if (key == attributeName) return value;
    }
    return {};
}

bool XmlElement::contains(std::string_view wantedNs, std::string_view wantedName) const {
    for (const XmlElement& element : children) {
        if (element.is(wantedNs, wantedName) || element.contains(wantedNs, wantedName)) return true;
    }
    return false;
}

std::string XmlElement::href() const { return hrefOf(*this); }

const XmlElement* DavResponse::property(std::string_view ns, std::string_view name) const {
    for (const XmlElement& element : properties) {
        if (element.is(ns, name)) return &element;
    }
    return nullptr;
}

std::optional<std::string> DavResponse::text(std::string_view ns, std::string_view name) const {
    const XmlElement* element = property(ns, name);
    if (!element) return std::nullopt;
    return trimmed(element->text);
}

int statusOfLine(std::string_view statusLine) {
    const auto space = statusLine.find(' ');
    if (space == std::string_view::npos || space + 4 > statusLine.size()) return 0;
    int status = 0;
    for (std::size_t i = space + 1; i < space + 4; ++i) {
        const char c = statusLine[i];
        if (c < '0' || c > '9') return 0;
        status = status * 10 + (c - '0');
    }
    return status;
}

std::optional<MultiStatus> parseMultiStatus(std::string_view body, std::string& error) {
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    std::unique_ptr<xmlDoc, DocDeleter> doc(xmlReadMemory(
        body.data(), static_cast<int>(body.size()), "response.xml", nullptr, options));
    if (!doc && body.size() < (std::size_t{1} << 30)) {
        const std::string repaired = withWellFormedUtf8(body);
        if (repaired != body) {
            doc.reset(xmlReadMemory(repaired.data(), static_cast<int>(repaired.size()),
                                    "response.xml", nullptr, options));
        }
    }
    if (!doc) {
        const xmlError* last = xmlGetLastError();
        error = "the server's answer is not XML";
        if (last && last->message) error += ": " + trimmed(last->message);
        return std::nullopt;
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root || !root->ns ||
        std::string_view(reinterpret_cast<const char*>(root->ns->href)) != davNs ||
        std::string_view(reinterpret_cast<const char*>(root->name)) != "multistatus") {
        error = "the server's answer is not a WebDAV multistatus";
        return std::nullopt;
    }
    XmlElement multistatus = elementOf(root);
    MultiStatus result;
    for (XmlElement& item : multistatus.children) {
        if (item.is(davNs, "sync-token")) result.syncToken = trimmed(item.text);
        if (item.is(davNs, "response")) result.responses.push_back(responseOf(std::move(item)));
    }
    return result;
}

// Reads `file` a piece at a time with each ill-formed UTF-8 part and each control character XML
// cannot hold (NUL and the C0 controls but tab and line breaks) as U+FFFD, writing the result to
// `out` when given; whether there was any such part.
bool wellFormedCopy(const std::filesystem::path& file, std::ostream* out) {
    std::ifstream in(file, std::ios::binary);
    std::string carried, piece(std::size_t{1} << 20, '\0'), written;
    bool repaired = false;
    while (in) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        const bool last = !in;
        std::string text = carried + piece.substr(0, static_cast<std::size_t>(in.gcount()));
        carried.clear();
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        const auto length = static_cast<std::int32_t>(text.size());
        written.clear();
        for (std::int32_t i = 0; i < length;) {
            const std::int32_t start = i;
            UChar32 codePoint = 0;
            U8_NEXT(bytes, i, length, codePoint);
            if (codePoint < 0 && !last && length - start < 4) {
                carried.assign(text, static_cast<std::size_t>(start));  // cut by the piece
                break;
            }
            if (codePoint < 0 ||
                (codePoint < 0x20 && codePoint != '\t' && codePoint != '\n' && codePoint != '\r')) {
                written += "\xEF\xBF\xBD";
                repaired = true;
            } else {
                written.append(text, static_cast<std::size_t>(start),
                               static_cast<std::size_t>(i - start));
            }
        }
        if (out) *out << written;
    }
    return repaired;
}

std::optional<std::string> readMultiStatusFile(const std::filesystem::path& file,
                                               const std::function<void(DavResponse&&)>& each,
                                               std::string& error) {
    // A byte a calendar's writer got wrong costs that character, not the whole answer: such an
    // answer is read from a well-formed copy beside it.
    std::filesystem::path source = file;
    struct RemovedAtEnd {
        std::filesystem::path copy;
        ~RemovedAtEnd() {
            std::error_code ignored;
            if (!copy.empty()) std::filesystem::remove(copy, ignored);
        }
    } copyRemoved;
    if (wellFormedCopy(file, nullptr)) {
        source = std::filesystem::path(file).concat(".utf8");
        copyRemoved.copy = source;
        std::ofstream copy(source, std::ios::binary | std::ios::trunc);
        wellFormedCopy(file, &copy);
        if (!copy.flush()) {
            error = "the server's answer cannot be written to " + source.string();
            return std::nullopt;
        }
    }
    // A calendar's data may exceed libxml2's default limit of one text; the file's size is
    // bounded by the client's largest answer.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE;
    std::unique_ptr<xmlTextReader, ReaderDeleter> reader(
        xmlReaderForFile(source.c_str(), nullptr, options));
    if (!reader) {
        error = "the server's answer cannot be read back from " + file.string();
        return std::nullopt;
    }
    auto isDav = [&](const char* name) {
        const xmlChar* ns = xmlTextReaderConstNamespaceUri(reader.get());
        const xmlChar* local = xmlTextReaderConstLocalName(reader.get());
        return ns && local && std::string_view(reinterpret_cast<const char*>(ns)) == davNs &&
               std::string_view(reinterpret_cast<const char*>(local)) == name;
    };
    std::string syncToken;
    bool sawRoot = false;
    int result = xmlTextReaderRead(reader.get());
    while (result == 1) {
        const int depth = xmlTextReaderDepth(reader.get());
        if (xmlTextReaderNodeType(reader.get()) != XML_READER_TYPE_ELEMENT || depth > 1) {
            result = xmlTextReaderRead(reader.get());
            continue;
        }
        if (depth == 0) {
            if (!isDav("multistatus")) break;
            sawRoot = true;
            result = xmlTextReaderRead(reader.get());
            continue;
        }
        if (isDav("response") || isDav("sync-token")) {
            const xmlNode* node = xmlTextReaderExpand(reader.get());
            if (!node) break;
            XmlElement item = elementOf(node);
            if (item.is(davNs, "sync-token")) {
                syncToken = trimmed(item.text);
            } else {
                each(responseOf(std::move(item)));
            }
        }
        result = xmlTextReaderNext(reader.get());
    }
    if (result != 0 || !sawRoot) {
        const xmlError* last = xmlGetLastError();
        error = sawRoot ? "the server's answer is not XML"
                        : "the server's answer is not a WebDAV multistatus";
        if (sawRoot && last && last->message) error += ": " + trimmed(last->message);
        return std::nullopt;
    }
    return syncToken;
}

std::string xmlEscaped(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                result += "&amp;";
                break;
            case '<':
                result += "&lt;";
                break;
            case '>':
                result += "&gt;";
                break;
            case '"':
                result += "&quot;";
                break;
            default:
                result += c;
        }
    }
    return result;
}

}  // namespace dorvane::caldav
