/*
 * Chooses the formatter for an output format and hands it the token model; the JSON formatter is
 * the one case given no model.
 */
#include "output/formatter.hpp"

#include "output/json_formatter.hpp"
#include "output/markdown_formatter.hpp"
#include "output/plain_formatter.hpp"
#include "output/toon_formatter.hpp"
#include "output/xml_formatter.hpp"
#include "output/yaml_formatter.hpp"

namespace tarvelline::output {

std::unique_ptr<OutputFormatter> create_formatter(OutputFormat format, model::TokenModel model) {
    // The records start with every flag on; only the model is chosen here.
    switch (format) {
        case OutputFormat::Markdown: {
            auto f = std::make_unique<MarkdownFormatter>();
            f->model = model;
            return f;
        }
        case OutputFormat::Json:
            return std::make_unique<JsonFormatter>();
        case OutputFormat::Yaml: {
            auto f = std::make_unique<YamlFormatter>();
            f->model = model;
            return f;
        }
        case OutputFormat::Toon: {
            auto f = std::make_unique<ToonFormatter>();
            f->model = model;
            return f;
        }
        case OutputFormat::Plain: {
            auto f = std::make_unique<PlainFormatter>();
            f->model = model;
            return f;
        }
        // Xml leaves the switch and shares the fallback below, so a format value outside the
        // listed cases also yields an XML formatter.
        case OutputFormat::Xml:
            break;
    }
    auto f = std::make_unique<XmlFormatter>();
    f->model = model;
    return f;
}

}  // namespace tarvelline::output
