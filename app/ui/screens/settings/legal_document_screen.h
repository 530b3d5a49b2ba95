#pragma once

#include "legal_documents.h"
#include "ui/screens/settings/reader_frame.h"

class QPushButton;

// The reader of one built-in legal document: "Last updated" with its date, the summary, each
// section's heading and body, and, when the document has an online copy, "Read the current
// online copy", which opens it in the system browser. The text takes the focus at once, so the
// remote scrolls it. UI thread only.
class LegalDocumentScreen final : public ReaderFrame
{
    Q_OBJECT
public:
    explicit LegalDocumentScreen(LuroLegalDocument document, QWidget *parent = nullptr);

    const LuroLegalDocument &document() const { return m_document; }
    // The online copy's button, or null when the document has none.
    QPushButton *onlineButton() const { return m_online; }

private:
    LuroLegalDocument m_document;
    QPushButton *m_online = nullptr;
};
