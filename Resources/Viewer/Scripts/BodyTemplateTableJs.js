// The thread page's script file, copied into the viewer's assets as "BodyTemplateTable.js".
// The pages hold no script elements and their policy lets no script load: the page functions
// ("vlm_…") live in ViewerPage.js, which the viewer's web view injects into its own script
// world, never the page. This file only keeps the asset's place; it defines nothing.
