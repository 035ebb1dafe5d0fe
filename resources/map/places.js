// Named places of the offline map page: region outlines and routes by name, each in the outline
// text the page hands back (points "(longitude,latitude)" in the tiles' coordinate system,
// grouped into polygons by braces). A sample of each; an operator replaces this file with the
// places of their own region (docs/map-tiles.md).
// "offered" names, by the language of the operator's language file, the names the fence dialog
// offers; an operator of a language it does not name is offered every name. The sample is named
// in each language the program ships.
var MAP_PLACES = {
  regions: {
    "示例区": "{(116.1,39.9)(116.2,39.9)(116.2,40.0)}{(117.0,40.1)(117.1,40.2)}",
    "Sample region": "{(116.1,39.9)(116.2,39.9)(116.2,40.0)}{(117.0,40.1)(117.1,40.2)}"
  },
  routes: {
    "示例线": "{(116.30,39.90)(116.40,39.95)}",
    "Sample route": "{(116.30,39.90)(116.40,39.95)}"
  },
  offered: {
    Chinese: { regions: ["示例区"], routes: ["示例线"] },
    English: { regions: ["Sample region"], routes: ["Sample route"] }
  }
};
