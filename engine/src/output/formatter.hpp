#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "output/output_format.hpp"
#include "repomap/records.hpp"
#include "model/repository.hpp"
#include "model/token_model.hpp"

namespace tarvelline::output {

// One output format. A formatter is an immutable record of option flags (and
// usually the model whose token counts it prints); it reads the repository and
// the map and changes neither. Rendering never fails: every operation returns
// the whole document as text.
class OutputFormatter {
public:
    virtual ~OutputFormatter() = default;

    // The document for a repository together with its repository map; the only
    // operation the packing pipeline calls.
    virtual std::string format_with_map(const model::Repository& repo, const repomap::RepoMap& map) const = 0;

    // The document without any map section.
    virtual std::string format(const model::Repository& repo) const = 0;

    // "xml", "markdown", "json", "yaml", "toon" or "plain".
    virtual std::string_view name() const = 0;
};

// The formatter of `format` with every option flag on; the formatters that
// print token figures print those of `model`.
std::unique_ptr<OutputFormatter> create_formatter(OutputFormat format, model::TokenModel model);

}  // namespace tarvelline::output
