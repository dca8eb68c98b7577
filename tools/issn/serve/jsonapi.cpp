/*
 * Answers a JSON list of texts with one object per text, in the order given. A first pass checks
 * the list and its texts, a second asks the validator, so a refused body sets *error and leaves
 * *answers as it was.
 */
#include "serve/jsonapi.h"

#include "answer/explanation.h"

bool answerTexts(const Service &service, CommandKind command, const nlohmann::json &body,
    nlohmann::json *answers, std::string *error)
{
    const nlohmann::json *texts = &body;
    if (body.is_object()) {
        const auto found = body.find("texts");
        texts = found == body.end() ? 0 : &*found;
    }
    if (!texts || !texts->is_array()) {
        *error = "the body holds no texts: send {\"texts\": [\"...\", ...]}";
        return false;
    }
    if (texts->size() > maxQueries) {
        *error = std::to_string(texts->size()) + " texts; at most " + std::to_string(maxQueries);
        return false;
    }
    for (std::size_t i = 0; i < texts->size(); ++i) {
        if (!(*texts)[i].is_string()) {
            *error = "text " + std::to_string(i + 1) + " is not a string";
            return false;
        }
        if ((*texts)[i].get_ref<const std::string &>().size() > maxQueryBytes) {
            *error = "text " + std::to_string(i + 1) + " is longer than "
                + std::to_string(maxQueryBytes) + " bytes";
            return false;
        }
    }
    // Made once and shared by the whole list, after the last check that can refuse it.
    const Explainer explainer(*service.validator);
    // An explicit array, so that an empty list of texts is answered with an empty list, not null.
    nlohmann::json list = nlohmann::json::array();
    for (std::size_t i = 0; i < texts->size(); ++i) {
        const std::string &written = (*texts)[i].get_ref<const std::string &>();
        const QString text = QString::fromUtf8(written.c_str(), int(written.size()));
        // The leading :: is needed: the variable being declared has the function's name and hides
        // it.
        const Answer answer
            = ::answer(command, *service.validator, explainer, service.output, text);
        nlohmann::json one = { { "text", written },
            { "answer", std::string(shownText(answer).toUtf8().constData()) },
            { "outcome", outcomeWord(command, answer.outcome) } };
        // The reason is worded for fix alone; check and explain answers carry no such key.
        if (command == FixCommand) {
            one["reason"] = std::string(fixReason(answer, explainer, text).toUtf8().constData());
        }
        list.push_back(one);
    }
    *answers = { { "answers", list } };
    return true;
}
