// Reading the site list again after a change: the page never patches its copy.
import { backendApi } from '$lib/api';
import { appState } from './app.svelte';

export async function reloadSites(): Promise<void> {
  appState.sites = await backendApi.sitesList();
}
