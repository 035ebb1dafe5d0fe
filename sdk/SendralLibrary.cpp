// The shared library's own translation unit. Everything it exports lives in sdk_api, linked in
// whole; P_Client_Init installs the media layer.
