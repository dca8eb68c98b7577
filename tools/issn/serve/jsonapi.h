// The JSON API for scripts: texts in, the command line's answers out.
// POST /api/fix, /api/check or /api/explain with {"texts": ["...", ...]}
// (or a bare array of texts) gives {"answers": [{"text", "answer",
// "outcome", "reason"}, ...]}, in the words of the command line.
#ifndef ISSN_TOOL_JSONAPI_H
#define ISSN_TOOL_JSONAPI_H

#include "serve/reconciliation.h"

#include <nlohmann/json.hpp>

#include <string>

// False, with *error, for a body that holds no list of texts, or one past
// maxQueries texts or maxQueryBytes bytes a text.
bool answerTexts(const Service &service, CommandKind command, const nlohmann::json &body,
    nlohmann::json *answers, std::string *error);

#endif // ISSN_TOOL_JSONAPI_H
