// Reading the site list again after a change: the page never patches its copy. When reloads
// overlap, only the newest answer is kept, so an older list never replaces a newer one.
import { backendApi, latestOnly } from '$lib/api';
import { appState } from './app.svelte';

const reloads = latestOnly();

export async function reloadSites(): Promise<void> {
  const current = reloads.begin();
  const sites = await backendApi.sitesList();
  if (current()) appState.sites = sites;
}
