#pragma once
#include <string>

// The device and location record of the event hub. Every field is text.
struct DeviceInfo {
    std::string area;         // geolocation "regionName", or the stored "area"
    std::string city;
    std::string country;
    std::string countryCode;
    std::string deviceBrand;
    std::string deviceModel;
    std::string deviceNo;
    std::string deviceOs;     // "android"
    std::string lastIp;       // refreshed with the header, never sent
    std::string lastTime;     // refreshed with the header, never sent
    std::string lastVersion;
    std::string osVersion;
    std::string resolution;   // "1080*1920"
};
