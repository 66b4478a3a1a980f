/*
 * Resolves the addresses used by the version checks and reads the published versions out of an
 * HTML page with libxml2. read_versions narrows the page step by step, from the first table to its
 * own data rows and then to the first two cells of the second such row. A step that finds too
 * little returns a failure naming what was missing.
 */
#include "ui/versionPage.h"

#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>

#include <memory>
#include <vector>

namespace {

QUrl endpoint(const char* env, const char* fallback) {
    // A variable that is unset, empty or only blanks gives the fallback. The address is not
    // checked here; VersionChecker::_get rejects an invalid or relative one.
    const QByteArray value = qgetenv(env).trimmed();
    return QUrl(value.isEmpty() ? QString::fromLatin1(fallback) : QString::fromUtf8(value));
}

// libxml2 objects must go back through the library's own free functions, so each kind has a
// deleter for unique_ptr.
struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct ContextFree {
    void operator()(xmlXPathContext* c) const { xmlXPathFreeContext(c); }
};
struct ObjectFree {
    void operator()(xmlXPathObject* o) const { xmlXPathFreeObject(o); }
};

bool is_element(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE &&
           xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// The table a row belongs to, so rows of a table nested in a cell are not taken as the
// outer table's rows.
const xmlNode* owning_table(const xmlNode* row) {
    for (const xmlNode* n = row->parent; n; n = n->parent)
        if (is_element(n, "table"))
            return n;
    return nullptr;
}

// A heading row made only of th cells does not count as data.
bool has_data_cell(const xmlNode* row) {
    for (const xmlNode* c = row->children; c; c = c->next)
        if (is_element(c, "td"))
            return true;
    return false;
}

QString text_of(const xmlNode* node) {
    // This is an allocated copy holding the text of nested elements too, and it must be freed with
    // xmlFree.
    xmlChar* content = xmlNodeGetContent(node);
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(content ? content : BAD_CAST "")).trimmed();
    xmlFree(content);
    return text;
}

} // namespace

VersionEndpoints VersionEndpoints::from_environment() {
    return {endpoint(SITE_ENV, SITE_DEFAULT), endpoint(VERSION_ENV, VERSION_DEFAULT),
            endpoint(INFO_ENV, INFO_DEFAULT)};
}

namespace version_page {

Result<PublishedVersions> read_versions(const QByteArray& html) {
    using R = Result<PublishedVersions>;
    if (html.isEmpty())
        return R::failure("the page is empty");
    // Recovery mode accepts broken markup, and NONET keeps the parser off the network. The
    // document is declared first so that it is freed last: the results below point into its nodes.
    std::unique_ptr<xmlDoc, DocFree> doc(htmlReadMemory(
        html.constData(), html.size(), nullptr, nullptr,
        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
    if (!doc)
        return R::failure("the page cannot be read as HTML");
    std::unique_ptr<xmlXPathContext, ContextFree> context(xmlXPathNewContext(doc.get()));
    // The parentheses matter: without them the query would match the first table under each
    // parent, not the first in the page.
    std::unique_ptr<xmlXPathObject, ObjectFree> tables(
        xmlXPathEvalExpression(BAD_CAST "(//table)[1]", context.get()));
    if (!tables || !tables->nodesetval || tables->nodesetval->nodeNr == 0)
        return R::failure("the page holds no table");
    const xmlNode* table = tables->nodesetval->nodeTab[0];

    // Makes the next query relative to this table. It finds rows inside a tbody, but also those of
    // nested tables, which owning_table then filters out.
    context->node = const_cast<xmlNode*>(table);
    std::unique_ptr<xmlXPathObject, ObjectFree> rows(
        xmlXPathEvalExpression(BAD_CAST ".//tr", context.get()));
    std::vector<const xmlNode*> data_rows;
    if (rows && rows->nodesetval)
        for (int i = 0; i < rows->nodesetval->nodeNr; ++i) {
            const xmlNode* row = rows->nodesetval->nodeTab[i];
            if (owning_table(row) == table && has_data_cell(row))
                data_rows.push_back(row);
        }
    // The versions stand in the second data row, index 1, so one row is not enough.
    if (data_rows.size() < 2)
        return R::failure("the first table has fewer than two data rows");

    std::vector<QString> cells;
    // A th counts as a cell here, so a row that opens with one has it as cells[0].
    for (const xmlNode* c = data_rows[1]->children; c; c = c->next)
        if (is_element(c, "td") || is_element(c, "th"))
            cells.push_back(text_of(c));
    if (cells.size() < 2)
        return R::failure("the second data row of the first table has fewer than two cells");
    return PublishedVersions{cells[0], cells[1]};
}

} // namespace version_page
