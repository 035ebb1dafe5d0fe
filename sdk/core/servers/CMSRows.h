#pragma once
// The CMS module's request table: for every bus request code the CMS operation it sends (built
// from the request) and what the answer puts back into the bus answer. Private to the module.

#include <cstdint>

#include "sdk/core/bus/LogicMsg.h"
#include "sdk/core/servers/CMSCommMdl.h"

class CYQMessage;
class CYQMessageRequest;

// An operation built for a request (always with the server's address).
using CmsOutgoing = ServerOutgoing;

struct CmsRows {
    static constexpr int kDropAnswer = -1;

    // 0 with out->msg set, or the result that answers the request at once.
    using Build = int (*)(CCMSCommMdl& cms, const LogicMsg& request, CmsOutgoing* out);
    // A 2xx answer of the operation: fills the bus answer (result 0 is already set) and returns
    // its result, or kDropAnswer when nobody is to be answered.
    using Answer = int (*)(CCMSCommMdl& cms, const LogicMsg& request, CYQMessage& answer,
                           const char* body, int length, LogicMsgBody* reply);
    struct Row {
        int32_t code;
        Build build;
        Answer answer;
    };

    static const Row* Find(int32_t code);
    static int Send(CCMSCommMdl& cms, const Row& row, const LogicMsg& request);

    // Hands the answer message to the receiver (w2's object: one reference for it).
    static int AnswerObject(CCMSCommMdl&, const LogicMsg&, CYQMessage& answer, const char*, int,
                            LogicMsgBody* reply);
    static int AnswerOk(CCMSCommMdl&, const LogicMsg&, CYQMessage&, const char*, int,
                        LogicMsgBody*) {
        return 0;
    }
    static int AnswerStatus(CCMSCommMdl&, const LogicMsg&, CYQMessage& answer, const char*, int,
                            LogicMsgBody* reply);

    // Access to the module for the rows.
    static CDataStore& Store(CCMSCommMdl& cms) { return cms.Store(); }
    static uint32_t UserId(const CCMSCommMdl& cms) { return cms.UserId(); }
    static const char* UserName(const CCMSCommMdl& cms) { return cms.m_credentials.User(); }
    static void SetPassword(CCMSCommMdl& cms, const char* password);
    static void OnLoginAnswer(CCMSCommMdl& cms, uint32_t id, uint32_t session, uint32_t expires) {
        cms.OnLoginAnswer(id, session, expires);
    }

    static const Row kSessionRows[];
    static const int kSessionRowCount;
    static const Row kMediaRows[];
    static const int kMediaRowCount;
};

// A new message of class T with one reference for the caller.
template <class T>
T* NewCmsMessage() {
    T* msg = new T;
    msg->AddRef();
    return msg;
}
