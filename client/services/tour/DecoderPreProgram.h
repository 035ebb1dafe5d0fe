#pragma once
// The decoder pre-program store ("PPRPROGRAM" document, server data block 6). Stand-in until the
// decoder pages are built: it keeps the text it last read and prints it back. A CClient member;
// GUI thread.

#include <string>

class CXmlDecoderPreProgramManager {
public:
    CXmlDecoderPreProgramManager();
    virtual ~CXmlDecoderPreProgramManager();

    // -101 for a null text, -102 when it is not well-formed XML (the error text is kept), -201
    // without the PPRPROGRAM root; 0 otherwise, and the text is kept.
    int loadFromString(const char* text);
    // Prints the kept document (an empty PPRPROGRAM when none) with the bounded print: 0 and
    // the printed length in *length, -101 for a null buffer, -102 when it does not fit.
    int saveToString(char* buffer, int size, int* length);

    const std::string& lastError() const { return m_lastError; }

private:
    std::string m_text;
    std::string m_lastError;
};
