/*
 * Pins down the wire format of the platform messages from both sides, with one table entry for
 * each golden message. An entry's build function makes a message on the heap through Envelope and,
 * for most requests, To, then fills in the body fields; encoding that message should give the
 * entry's bytes. In the other direction, a decoder's result for those bytes goes to the entry's
 * check function, which reads the fields back. The table is a single static object handed out by
 * const reference, so its users share the same entries and find one by its name. An entry's bytes,
 * its build and its check describe one message and have to be changed together, including the
 * Content-Length typed into the bytes.
 */
#pragma once
// Golden platform messages typed by hand: each entry is the exact bytes on the wire, how to build
// the same message with the classes, and what a decoder must read from it. Used by the encode
// and decode tests and, as files under tests/fuzz/seeds/cmd_stream/, as fuzz seeds.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sdk/protocol/messages/CYQCmsFenceMessages.h"
#include "sdk/protocol/messages/CYQCmsMediaMessages.h"
#include "sdk/protocol/messages/CYQCmsSessionMessages.h"
#include "sdk/protocol/messages/CYQDmsMessages.h"
#include "sdk/protocol/messages/CYQServerRecordMessages.h"
#include "sdk/protocol/messages/CYQServerSessionMessages.h"

// One message in three forms that must agree. The functions hold no state of their own, so an
// entry can be built and checked as often as a test likes.
struct GoldenMessage {
    const char* name;  // seed file name
    // A std::string rather than a C string, because some bodies hold NUL bytes; such entries need
    // BYTES, or the text would end at the first NUL.
    std::string bytes;
    // Returns a message made with new, which the caller has to release. The message is filled in
    // but not yet encoded.
    std::function<CYQMessage*()> build;
    // Takes the base class and casts by reference to the class it expects. If the decoder made
    // another class, the cast throws std::bad_cast, which fails the test instead of reading
    // foreign fields.
    std::function<void(CYQMessage&)> check;
};

// Adapts the argument order for CopyString, which takes the size first and the destination last.
// The size must be that of the whole destination array, as it is the only bound handed on.
inline void SetText(char* field, size_t size, const char* text) {
    CopyString(static_cast<int>(size), text, field);
}
// The field must be a real array member: sizeof of a pointer would give the size of the pointer
// and not of the buffer behind it.
#define SET_TEXT(field, text) SetText(field, sizeof field, text)
// A string literal that may hold NUL bytes.
#define BYTES(literal) std::string(literal, sizeof(literal) - 1)

// Sets the values that the Data_Param line carries and hands the same pointer back, so calls can
// be nested. The unit is a number here and a name on the wire: the entries below pair 1 with SS, 2
// with MTS, 3 with BLS, 4 with DMS, 6 with VMS and 7 with OP_CLIENT.
template <class T>
T* Envelope(T* m, int32_t unit, uint32_t session, uint32_t sequence, uint32_t id) {
    m->unit = unit;
    // The qualification matters: some message classes declare their own session or id for the
    // body, and that member hides the one of the base class. A plain m->session would then fill
    // the body field and leave the envelope unset.
    m->CYQMessage::session = session;
    m->sequence = sequence;
    m->CYQMessage::id = id;
    return m;
}

// Sets the address that appears in the start line of a request. It is a template returning T*, so
// the concrete type survives the nesting and the caller can go on to set body fields.
template <class T>
T* To(T* m, const char* host, uint32_t port) {
    SET_TEXT(m->host, host);
    m->port = port;
    return m;
}

// The table is built on the first call and lives until the program ends, so references to its
// entries stay valid. Initialisation of a local static is thread-safe in C++11 and later.
inline const std::vector<GoldenMessage>& GoldenMessages() {
    static const std::vector<GoldenMessage> table = {
        {"culogout_request",
         "POST http://192.168.1.10:8000/cuLogout HTTP/1.1\r\n"
         "Content-Length: 4\r\n"
         "Content-Type: application/octet-stream\r\n"
         "Data_Param:version=1.0.0.0&operation=cuLogout&session=12&sequence=7&unit=OP_CLIENT&id="
         "3\r\n"
         "\r\n"
         "id=3",
         [] {
             // The arguments after the message are unit 7, session 12, sequence 7 and id 3; they
             // come back as unit=OP_CLIENT, session=12, sequence=7 and id=3 in the Data_Param
             // line.
             auto* m = To(Envelope(new CYQCULogoutRequest, 7, 12, 7, 3), "192.168.1.10", 8000);
             // This is the id of the request class, written to the body as "id=3". The envelope's
             // id was set separately by Envelope and happens to have the same value.
             m->id = 3;
             return m;
         },
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQCULogoutRequest&>(msg);
             EXPECT_EQ(m.id, 3u);
             // Read through the base class, so that the envelope's value is checked even where a
             // class has a session of its own.
             EXPECT_EQ(m.CYQMessage::session, 12u);
             EXPECT_EQ(m.sequence, 7u);
             // The decoder has to turn the name OP_CLIENT back into the number 7.
             EXPECT_EQ(m.unit, 7);
         }},
        {"culogout_answer",
         "HTTP/1.1 200 OK\r\n"
         "Content-Length: 60\r\n"
         "Content-Type: text/xml\r\n"
         "Data_Param:version=1.0.0.0&operation=cuLogout&session=12&sequence=7&unit=VMS&id=1\r\n"
         "\r\n"
         "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
         "<body useless=\"\" />\n",
         [] { return Envelope(new CYQCULogoutResponse, 6, 12, 7, 1); },
         [](CYQMessage& msg) {
             // The operation number has to be derived from the name cuLogout in the Data_Param
             // line, since the answer's start line names no operation.
             EXPECT_EQ(msg.operation, 42);
             EXPECT_STREQ(msg.useless, "");
         }},
        {"culogin_request",
         "POST http://10.0.0.1:9000/cuLogin HTTP/1.1\r\n"
         "Content-Length: 35\r\n"
         "Content-Type: application/octet-stream\r\n"
         "Data_Param:version=1.0.0.0&operation=cuLogin&session=0&sequence=1&unit=OP_CLIENT&id=0\r\n"
         "\r\n"
         "id=0&username=admin&password=888888",
         [] {
             // The body's id is left alone here, yet the bytes hold "id=0": fields that are not
             // set are still written, with their initial value.
             auto* m = To(Envelope(new CYQCULoginRequest, 7, 0, 1, 0), "10.0.0.1", 9000);
             SET_TEXT(m->username, "admin");
             SET_TEXT(m->password, "888888");
             return m;
         },
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQCULoginRequest&>(msg);
             EXPECT_STREQ(m.username, "admin");
             EXPECT_STREQ(m.password, "888888");
         }},
        {"culogin_answer",
         "HTTP/1.1 200 OK\r\n"
         "Content-Length: 116\r\n"
         "Content-Type: text/xml\r\n"
         "Data_Param:version=1.0.0.0&operation=cuLogin&session=0&sequence=1&unit=VMS&id=1\r\n"
         "\r\n"
         "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
         "<body sessionkey=\"a1b2c3\" time=\"-5\" id=\"3\" expires=\"300\" addr=\"10.0.0.1\" />\n",
         [] {
             // The envelope's id is 1, while the id set below is 3 and goes into the body element.
             // Mixing up the two would show as a wrong number in one of the two places.
             auto* m = Envelope(new CYQCULoginResponse, 6, 0, 1, 1);
             SET_TEXT(m->sessionkey, "a1b2c3");
             // A negative value shows that the time is written and read as a signed number: "-5"
             // in the attribute, -5 after decoding.
             m->time = -5;
             m->id = 3;
             m->expires = 300;
             SET_TEXT(m->addr, "10.0.0.1");
             return m;
         },
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQCULoginResponse&>(msg);
             EXPECT_STREQ(m.sessionkey, "a1b2c3");
             EXPECT_EQ(m.time, -5);
             EXPECT_EQ(m.id, 3u);
             EXPECT_EQ(m.expires, 300u);
             EXPECT_STREQ(m.addr, "10.0.0.1");
             // The status is not part of the body; it comes from the "200" in the start line.
             EXPECT_EQ(m.statusCode, 200);
         }},
        {"cugetfile_request",
         "GET http://10.0.0.1:9000/cuGetFile?id=3&type=1&filename=5 HTTP/1.1\r\n"
         "Content-Length: 8\r\n"
         "Content-Type: application/octet-stream\r\n"
         "Data_Param:version=1.0.0.0&operation=cuGetFile&session=77&sequence=2&unit=OP_CLIENT&id="
         "3\r\n"
         "\r\n"
         "useless=",
         [] {
             // For this GET request the fields travel in the query of the URL, in the order id,
             // type, filename. The body holds only the placeholder "useless=", which is why
             // Content-Length is 8.
             auto* m = To(Envelope(new CYQCUGetFileRequest, 7, 77, 2, 3), "10.0.0.1", 9000);
             m->id = 3;
             m->type = 1;
             SET_TEXT(m->filename, "5");
             return m;
         },
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQCUGetFileRequest&>(msg);
             // This value can only have come from the URL or the envelope, as the body names no
             // id; type and filename below can only have come from the URL.
             EXPECT_EQ(m.id, 3u);
             EXPECT_EQ(m.type, 1u);
             EXPECT_STREQ(m.filename, "5");
         }},
        {"cuptz_request",
         "POST http://:0/cuPtz HTTP/1.1\r\n"
         "Content-Length: 47\r\n"
         "Content-Type: application/octet-stream\r\n"
         "Data_Param:version=1.0.0.0&operation=cuPtz&session=5&sequence=9&unit=OP_CLIENT&id=7\r\n"
         "\r\n"
         "direct=19&step=4&clientid=7&channelno=2&id=1001",
         [] {
             auto* m = Envelope(new CYQCUPtzRequest, 7, 5, 9, 7);
             m->direct = 19;
             m->step = 4;
             m->clientid = 7;
             m->channelno = 2;
             // The id of this class is text, unlike the numeric envelope id, which is 7 here. The
             // body therefore ends in "id=1001" while the Data_Param line ends in "id=7".
             SET_TEXT(m->id, "1001");
             return m;
         },
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQCUPtzRequest&>(msg);
             EXPECT_EQ(m.direct, 19);
             EXPECT_EQ(m.step, 4);
             EXPECT_EQ(m.channelno, 2);
             EXPECT_STREQ(m.id, "1001");
         }},
        {"cufunmessage_push",
         "POST http://10.0.0.1:9000/cuFunMessage HTTP/1.1\r\n"
         "Content-Length: 72\r\n"
         "Content-Type: application/octet-stream\r\n"
         "Data_Param:version=1.0.0.0&operation=cuFunMessage&session=77&sequence=40&unit=VMS&id="
         "1\r\n"
         "\r\n"
         "code=4294967294&fromtype=1&totype=7&param1=10&param2=0&msg2=&msg1=reload",
         [] {
             auto* m = To(Envelope(new CYQCUMessageRequest, 6, 77, 40, 1), "10.0.0.1", 9000);
             // Goes onto the wire as an unsigned 32-bit number: 2^32 - 2 = 4294967294. The decoder
             // has to bring the same text back to -2, as the check below demands.
             m->code = -2;
             m->fromtype = 1;
             m->totype = 7;
             m->param1 = 10;
             // Only msg1 is given. The bytes still carry "msg2=" with nothing after it, and carry
             // it before msg1, so the order on the wire is fixed and does not follow the order of
             // the assignments.
             SET_TEXT(m->msg1, "reload");
             return m;
         },
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQCUMessageRequest&>(msg);
             EXPECT_EQ(m.code, -2);
             EXPECT_EQ(m.fromtype, 1);
             EXPECT_EQ(m.totype, 7);
             EXPECT_EQ(m.param1, 10u);
             EXPECT_STREQ(m.msg1, "reload");
             EXPECT_STREQ(m.msg2, "");
         }},
        {"cualarm_push",
         "POST http://10.0.0.2:7000/cuAlarm HTTP/1.1\r\n"
         "Content-Length: 102\r\n"
         "Content-Type: application/octet-stream\r\n"
         "Data_Param:version=1.0.0.0&operation=cuAlarm&session=5&sequence=300&unit=DMS&id=2\r\n"
         "\r\n"
         "type=3&status=1&channelno=2&alarmLevel=4&alarmTime=1700000000&devtype=0&id=DEV001&"
         "message=motion found",
         [] {
             auto* m = To(Envelope(new CYQCUAlarmRequest, 4, 5, 300, 2), "10.0.0.2", 7000);
             m->type = 3;
             m->status = 1;
             m->channelno = 2;
             m->alarmLevel = 4;
             m->alarmTime = 1700000000;
             SET_TEXT(m->id, "DEV001");
             // The space in this text is sent as it is, without escaping, and counts as one byte:
             // "message=motion found" is 20 of the body's 102 bytes.
             SET_TEXT(m->message, "motion found");
             return m;
         },
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQCUAlarmRequest&>(msg);
             EXPECT_EQ(m.type, 3);
             EXPECT_EQ(m.status, 1);
             EXPECT_EQ(m.channelno, 2);
             EXPECT_EQ(m.alarmLevel, 4u);
             EXPECT_EQ(m.alarmTime, 1700000000u);
             EXPECT_STREQ(m.id, "DEV001");
             EXPECT_STREQ(m.message, "motion found");
             // DMS in the Data_Param line has to read back as unit 4.
             EXPECT_EQ(m.unit, 4);
         }},
        {"cudevicestatus_push",
         "POST http://10.0.0.2:7000/cuDeviceStatus HTTP/1.1\r\n"
         "Content-Length: 32\r\n"
         "Content-Type: application/octet-stream\r\n"
         "Data_Param:version=1.0.0.0&operation=cuDeviceStatus&session=5&sequence=99&unit=DMS&id="
         "2\r\n"
         "\r\n"
         "status=1&errorreason=0&id=DEV001",
         [] {
             auto* m = To(Envelope(new CYQCUDeviceStatusRequest, 4, 5, 99, 2), "10.0.0.2", 7000);
             // The field errorreason is left out on purpose of the bytes, which expect
             // "errorreason=0" between status and id.
             m->status = 1;
             SET_TEXT(m->id, "DEV001");
             return m;
         },
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQCUDeviceStatusRequest&>(msg);
             EXPECT_EQ(m.status, 1);
             EXPECT_EQ(m.errorreason, 0);
             EXPECT_STREQ(m.id, "DEV001");
         }},
        {"cuptznotify_push",
         "POST http://10.0.0.2:7000/cuPtzNotify HTTP/1.1\r\n"
         "Content-Length: 59\r\n"
         "Content-Type: application/octet-stream\r\n"
         "Data_Param:version=1.0.0.0&operation=cuPtzNotify&session=5&sequence=101&unit=DMS&id=2\r\n"
         "\r\n"
         "msgtype=2&level=5&channelno=1&id=DEV001&clientname=operator",
         [] {
             auto* m = To(Envelope(new CYQCUPtzNotifyRequest, 4, 5, 101, 2), "10.0.0.2", 7000);
             m->msgtype = 2;
             m->level = 5;
             m->channelno = 1;
             SET_TEXT(m->id, "DEV001");
             SET_TEXT(m->clientname, "operator");
             return m;
         },
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQCUPtzNotifyRequest&>(msg);
             EXPECT_EQ(m.msgtype, 2u);
             EXPECT_EQ(m.level, 5);
             EXPECT_STREQ(m.clientname, "operator");
         }},
        {"cutransportinfo_push",
         BYTES("POST http://10.0.0.2:7000/cuTransPortInfo HTTP/1.1\r\n"
               "Content-Length: 37\r\n"
               "Content-Type: application/octet-stream\r\n"
               "Data_Param:version=1.0.0.0&operation=cuTransPortInfo&session=5&sequence=102&unit="
               "DMS&id=2\r\n"
               "\r\n"
               "id=DEV001&type=1&len=6&message= a\0&b\n"),
         [] {
             auto* m = To(Envelope(new CYQCUTransPortInfoRequest, 4, 5, 102, 2), "10.0.0.2", 7000);
             SET_TEXT(m->id, "DEV001");
             m->type = 1;
             // The length has to be set by hand, as the payload holds a NUL and an ampersand and
             // its end can't be found from its content. The body is 31 bytes up to and including
             // "message=", plus these 6, which gives the 37 in Content-Length.
             m->len = 6;
             // Copied with memcpy because a string copy would stop at the NUL, the third byte.
             memcpy(m->message, " a\0&b\n", 6);
             return m;
         },
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQCUTransPortInfoRequest&>(msg);
             EXPECT_EQ(m.len, 6u);
             // Both sides are built with an explicit length of 6; a C string comparison would stop
             // after " a" and miss the last four bytes.
             EXPECT_EQ(std::string(m.message, 6), std::string(" a\0&b\n", 6));
         }},
        {"cuupcarinfo_push",
         "POST http://10.0.0.2:7000/cuUpCarInfo HTTP/1.1\r\n"
         "Content-Length: 62\r\n"
         "Content-Type: application/octet-stream\r\n"
         "Data_Param:version=1.0.0.0&operation=cuUpCarInfo&session=5&sequence=103&unit=DMS&id=2\r\n"
         "\r\n"
         "id=BUS12&type=3&len=31&message=$GPRMC,083559.00,A,4717.11437,N",
         [] {
             auto* m = To(Envelope(new CYQCUCarInfoRequest, 4, 5, 103, 2), "10.0.0.2", 7000);
             SET_TEXT(m->id, "BUS12");
             m->type = 3;
             // Must match the number of characters copied below. With "len=31" in the body, the
             // part before the payload is also 31 bytes, so Content-Length is 62.
             m->len = 31;
             memcpy(m->message, "$GPRMC,083559.00,A,4717.11437,N", 31);
             return m;
         },
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQCUCarInfoRequest&>(msg);
             EXPECT_EQ(m.len, 31u);
             EXPECT_EQ(std::string(m.message, m.len), "$GPRMC,083559.00,A,4717.11437,N");
         }},
        {"msgnotify_request",
         BYTES("POST http://10.0.0.5:6000/msgNotify HTTP/1.1\r\n"
               "Content-Length: 25\r\n"
               "Content-Type: application/octet-stream\r\n"
               "Data_Param:version=1.0.0.0&operation=msgNotify&session=8&sequence=21&unit=BLS&id="
               "4\r\n"
               "\r\n"
               "msgtype=2&size=3&data=a\0\r"),
         [] {
             auto* m = To(Envelope(new CYQMessageNotifyRequest, 3, 8, 21, 4), "10.0.0.5", 6000);
             m->msgtype = 2;
             // The size counts the raw bytes in data, here 'a', NUL and a carriage return. With
             // the 22 bytes before them the body is 25 bytes long.
             m->size = 3;
             memcpy(m->data, "a\0\r", 3);
             return m;
         },
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQMessageNotifyRequest&>(msg);
             EXPECT_EQ(m.msgtype, 2u);
             EXPECT_EQ(m.size, 3u);
             // The cast is needed because data is not an array of char; the explicit length keeps
             // the NUL in the comparison.
             EXPECT_EQ(std::string(reinterpret_cast<char*>(m.data), 3), std::string("a\0\r", 3));
         }},
        {"register_request",
         "POST http://10.0.0.6:6100/register HTTP/1.1\r\n"
         "Content-Length: 70\r\n"
         "Content-Type: application/octet-stream\r\n"
         "Data_Param:version=1.0.0.0&operation=register&session=0&sequence=1&unit=MTS&id=12\r\n"
         "\r\n"
         "type=4&id=12&capability=1&session=300&listenport=7000&clientport=7001&",
         [] {
             auto* m = To(Envelope(new CYQRegisterToBlsRequest, 2, 0, 1, 12), "10.0.0.6", 6100);
             m->type = 4;
             m->id = 12;
             m->capability = 1;
             // The class has its own session, so this sets the body's "session=300" and leaves the
             // envelope's at 0.
             m->session = 300;
             m->listenport = 7000;
             // The last field is followed by "&" in the bytes, unlike in the other form bodies
             // here. That character counts towards the 70 bytes of Content-Length.
             m->clientport = 7001;
             return m;
         },
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQRegisterToBlsRequest&>(msg);
             EXPECT_EQ(m.session, 300u);
             // Together with the line above this shows that the two sessions are kept apart: 300
             // from the body, 0 from the Data_Param line.
             EXPECT_EQ(m.CYQMessage::session, 0u);
             EXPECT_EQ(m.listenport, 7000u);
             EXPECT_EQ(m.clientport, 7001u);
         }},
        {"funrecordfilenotify_request",
         "POST http://10.0.0.7:6300/funRecordFileNotify HTTP/1.1\r\n"
         "Content-Length: 250\r\n"
         "Content-Type: application/octet-stream\r\n"
         "Data_Param:version=1.0.0.0&operation=funRecordFileNotify&session=9&sequence=77&unit=SS&"
         "id=2\r\n"
         "\r\n"
         "isPreSSRecord=1&recordDBID=-2&planId=7&cameraid=DEV001$2&rectype=1&recmode=0&"
         "begintime=1700000000&endtime=1700000600&handle=3&filename=/rec/a.mp4&ssId=2&diskid=d0&"
         "fileLength=1048576&alarmTime=1700000100&alarmTime=0&alarmTime=0&alarmTime=0&alarmTime=0",
         [] {
             auto* m =
                 To(Envelope(new CYQFunRecordFileNotifyRequest, 1, 9, 77, 2), "10.0.0.7", 6300);
             m->isPreSSRecord = 1;
             // An unsigned 64-bit value, 2^64 - 2, which the bytes show as the signed number -2.
             // The decoder has to read "-2" back into the same unsigned value.
             m->recordDBID = 0xFFFFFFFFFFFFFFFEull;
             m->planId = 7;
             SET_TEXT(m->cameraid, "DEV001$2");
             m->rectype = 1;
             m->begintime = 1700000000;
             m->endtime = 1700000600;
             m->handle = 3;
             SET_TEXT(m->filename, "/rec/a.mp4");
             m->ssId = 2;
             SET_TEXT(m->diskid, "d0");
             m->fileLength = 1048576;
             // Only the first element is set. The bytes repeat the key alarmTime for five
             // elements, the other four with 0, so the decoder has to assign repeated keys to the
             // elements in turn.
             m->alarmTime[0] = 1700000100;
             return m;
         },
         [](CYQMessage& msg) {
             auto& m = dynamic_cast<CYQFunRecordFileNotifyRequest&>(msg);
             EXPECT_EQ(m.recordDBID, 0xFFFFFFFFFFFFFFFEull);
             EXPECT_STREQ(m.cameraid, "DEV001$2");
             EXPECT_EQ(m.endtime, 1700000600u);
             EXPECT_STREQ(m.filename, "/rec/a.mp4");
             EXPECT_EQ(m.alarmTime[0], 1700000100u);
             EXPECT_EQ(m.alarmTime[1], 0u);
         }},
        {"getmtsconfig_request",
         "GET http://10.0.0.8:6400/getMTSConfig?configtype=-2 HTTP/1.1\r\n"
         "Content-Length: 8\r\n"
         "Content-Type: application/octet-stream\r\n"
         "Data_Param:version=1.0.0.0&operation=getMTSConfig&session=5&sequence=3&unit=VMS&id=1\r\n"
         "\r\n"
         "useless=",
         [] {
             auto* m = To(Envelope(new CYQGetMtsConfigRequest, 6, 5, 3, 1), "10.0.0.8", 6400);
             // An unsigned 32-bit field that is written as signed: 4294967294 becomes "-2" in the
             // URL. This is the reverse of code in cuFunMessage, a signed field written as
             // unsigned.
             m->configtype = 4294967294u;
             return m;
         },
         [](CYQMessage& msg) {
             EXPECT_EQ(dynamic_cast<CYQGetMtsConfigRequest&>(msg).configtype, 4294967294u);
         }},
        {"getserverversion_answer",
         "HTTP/1.1 200 OK\r\n"
         "Content-Length: 19\r\n"
         "Data_Param:version=1.0.0.0&operation=cuGetServerVersion&session=5&sequence=4&unit=DMS&"
         "id=2\r\n"
         "\r\n"
         "serverVersion=3.1.7",
         [] {
             // The bytes of this answer have no Content-Type line, and its body is key=value text
             // instead of XML.
             auto* m = Envelope(new CYQGetServerVersionResponse, 4, 5, 4, 2);
             SET_TEXT(m->serverVersion, "3.1.7");
             return m;
         },
         [](CYQMessage& msg) {
             EXPECT_STREQ(dynamic_cast<CYQGetServerVersionResponse&>(msg).serverVersion, "3.1.7");
         }},
    };
    return table;
}
