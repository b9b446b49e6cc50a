#pragma once

#include <QString>

// The four prompts sent to the model: fixed templates with a few values spliced in. Values are
// inserted exactly as given (no trimming, no escaping); the current code is the JSON form of
// GeneratedCode.
class PromptBuilder
{
public:
    static QString generationPrompt(const QString &description);
    static QString updatePrompt(const QString &currentCode, const QString &description);
    static QString solvePrompt(const QString &errorText, const QString &currentCode);
    static QString addBackendPrompt(const QString &currentCode, const QString &anonKey,
                                    const QString &projectUrl);
};
